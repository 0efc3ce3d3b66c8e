#pragma once

#include "files/ProgramImage.h"
#include "link/QuickLines.h"
#include "ops/ProgramAndVerify.h"

#include <QString>

class Clock;
class Link;
class QTextStream;
struct Operation;

// What -v says about a run: the port's driver and what one call of each kind costs on it, how
// late it reports CTS, then before each operation its memory and size, the bytes it handles
// and about how long it will take, and after it the bytes done and the time taken.
// How late the link's port reports CTS, as its connection measured it.
QString settleText(const Link &link);

class Narration
{
public:
    Narration(Link &link, Clock &clock, QTextStream &err) : link_(link), clock_(clock), err_(err) {}

    // Times a few calls of each kind on the port just opened; the estimates are made of them.
    void measureCallCost(const QString &port);
    // `image` and `placed`: what a write will put on the chip, whose bits decide how many
    // calls it takes.
    void before(const Operation &operation, int bytes, const vetorbyte *image = nullptr,
                const PlacedBytes &placed = {}) const;
    void after(const Operation &operation, int bytes, double seconds) const;
    void erasing() const;
    void erased(double seconds) const;

private:
    double estimateSeconds(const Operation &operation, int bytes, const vetorbyte *image,
                           const PlacedBytes &placed) const;

    Link &link_;
    Clock &clock_;
    QTextStream &err_;
    LineCosts costs_;
};
