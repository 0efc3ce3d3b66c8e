#pragma once

#include <QString>

class Clock;
class Link;
class QTextStream;
struct Operation;

// What -v says about a run: what one driver call costs on the port, then before each operation
// its memory and size, the bytes it handles and about how long it will take, and after it the
// bytes done and the time taken.
class Narration
{
public:
    Narration(Link &link, Clock &clock, QTextStream &err) : link_(link), clock_(clock), err_(err) {}

    // Times a few calls on the port just opened; the estimates are made of them.
    void measureCallCost(const QString &port);
    void before(const Operation &operation, int bytes) const;
    void after(const Operation &operation, int bytes, double seconds) const;
    void erasing() const;

private:
    double estimateSeconds(const Operation &operation, int bytes) const;

    Link &link_;
    Clock &clock_;
    QTextStream &err_;
    double callCostUs_ = 0;
};
