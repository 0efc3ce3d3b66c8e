#pragma once

#include "link/MonotonicClock.h"

// The real clock, adding up the plain sleeps it is asked for: the benchmarks add them to the
// time the protocol prescribes.
class SleepCountingClock : public Clock
{
public:
    qint64 frequency() override { return clock_.frequency(); }
    qint64 counter() override { return clock_.counter(); }
    void sleepMs(int ms) override
    {
        sleptMs += ms > 0 ? ms : 0;
        clock_.sleepMs(ms);
    }
    long long sleptMs = 0;

private:
    MonotonicClock clock_;
};
