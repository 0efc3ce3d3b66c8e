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
        // A busy machine sets the program aside now and then: one line call in every
        // kHeldBefore is held up this long before it reaches the adapter, one in every
        // kHeldAfter this long after the line changed.
        qint64 heldUpNs = 0;
    };
    static constexpr int kHeldBefore = 5;
    static constexpr int kHeldAfter = 7;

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
    // One line call: held up or not, as the machine's turn comes.
    template <typename Set> void lineCall(Set set);
    void forget(qint64 seenNs);

    std::unique_ptr<SerialLines> lines_;
    Clock &clock_;
    Model model_;
    long lineCalls_ = 0;
    struct Level
    {
        qint64 sinceNs;
        bool asserted;
    };
    std::deque<Level> history_; // oldest first; the first one is in force before the others
};
