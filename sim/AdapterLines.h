#pragma once

#include "seams/SerialLines.h"

#include <QtGlobal>
#include <deque>
#include <memory>

class Clock;

// A USB serial adapter in front of the lines (a chip, usually): every line-setting call and
// every CTS read is a round trip that takes its time, the line changing as the call ends, and
// CTS may come from a status the adapter reported some time ago, as the ch341 and pl2303
// drivers answer it. Time passes on the shared clock: virtual time jumps, real time is spun.
class AdapterLines : public SerialLines
{
public:
    struct Model
    {
        qint64 lineCallNs = 0; // each setDtr or setRts
        qint64 ctsReadNs = 0;  // each cts
        qint64 ctsLagNs = 0;   // CTS shows the line as it was this long before the read
    };

    AdapterLines(std::unique_ptr<SerialLines> lines, Clock &clock, const Model &model);

    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;
    void flush() override { lines_->flush(); }

    SerialLines &inner() { return *lines_; }
    // An adapter's lag is not fixed: a test changes it in the middle of a run.
    void setModel(const Model &model) { model_ = model; }

private:
    void pass(qint64 ns);
    qint64 nowNs();
    // What the far side drives may change with any line call; the adapter notes it.
    void noteCts();
    void forget(qint64 seenNs);

    std::unique_ptr<SerialLines> lines_;
    Clock &clock_;
    Model model_;
    struct Level
    {
        qint64 sinceNs;
        bool asserted;
    };
    std::deque<Level> history_; // oldest first; the first one is in force before the others
};
