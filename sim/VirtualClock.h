#pragma once

#include "seams/Clock.h"

#include <atomic>

// Virtual time for tests: it only moves when someone looks at it or sleeps. Every counter
// read costs one step (1 us by default), so a busy-wait of n us takes about n reads and no
// real time, and a simulated chip sees every line change a little later than the one before,
// as it would over a real driver.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(qint64 stepNs = 1000) : step_(stepNs) {}

    qint64 frequency() override { return 1000000000; }
    qint64 counter() override { return now_ += step_; }
    void sleepMs(int ms) override
    {
        if (ms > 0) {
            now_ += qint64(ms) * 1000000;
            sleptMs_ += ms;
        }
    }

    // Without advancing: for assertions.
    qint64 nowNs() const { return now_; }
    qint64 sleptMs() const { return sleptMs_; }
    void advanceNs(qint64 ns) { now_ += ns; }

private:
    qint64 step_;
    // The ports of a production run share one clock from their own threads: time only goes
    // forward, as every one of them sees it.
    std::atomic<qint64> now_{0};
    std::atomic<qint64> sleptMs_{0};
};
