#include "link/Delay.h"
#include "link/MonotonicClock.h"

#include <gtest/gtest.h>

// These run on the real clock: they check that the busy-waits wait, not how fast.
TEST(Delay, zeroReturnsAtOnceAndNWaitsAtLeastN)
{
    MonotonicClock clock;
    struct Case
    {
        double count;
        bool millis;
        qint64 minimumNs;
    };
    const Case cases[] = {
        {0, false, 0}, {0, true, 0}, {5, false, 5000}, {250, false, 250000}, {2, true, 2000000}};
    for (const Case &c : cases) {
        const qint64 start = clock.counter();
        if (c.millis)
            DelayMilliseconds(clock, c.count);
        else
            DelayMicroseconds(clock, c.count);
        const qint64 elapsed = clock.counter() - start;
        EXPECT_GE(elapsed, c.minimumNs) << c.count << (c.millis ? " ms" : " us");
    }
}

namespace {
// Counts how often the wait looks at the counter; the counter never moves on its own.
class CountingClock : public Clock
{
public:
    qint64 frequency() override
    {
        ++frequencyReads;
        return 1000000;
    }
    qint64 counter() override
    {
        ++reads;
        return now += 1;
    }
    void sleepMs(int) override {}
    int reads = 0, frequencyReads = 0;
    qint64 now = 0;
};
} // namespace

TEST(Delay, spinsUntilTheUnroundedTargetIsReached)
{
    // At 1 MHz, 2.5 us is 2.5 counts: the wait must not stop at 2.
    CountingClock clock;
    DelayMicroseconds(clock, 2.5);
    EXPECT_EQ(clock.now, 1 + 3); // the start read, then reads until 3 counts elapsed
    EXPECT_EQ(clock.frequencyReads, 1);

    CountingClock zero;
    DelayMilliseconds(zero, 0);
    EXPECT_EQ(zero.reads, 1); // only the start value is read
    DelayMicroseconds(zero, 0);
    EXPECT_EQ(zero.frequencyReads, 2); // frequency read on every call
}
