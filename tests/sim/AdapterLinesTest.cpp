#include "sim/AdapterLines.h"
#include "sim/VirtualClock.h"

#include <gtest/gtest.h>

namespace {

// Far-side lines whose CTS follows DTR, as a MOSI-MISO bridge would: something to see late.
class Bridge : public SerialLines
{
public:
    void setDtr(bool asserted) override { dtr = asserted; }
    void setRts(bool) override {}
    bool cts() override { return dtr; }
    bool dtr = false;
};

} // namespace

// Each call takes its time on the clock, the line changing as it ends; CTS tells the line as
// it was `lag` before the read.
TEST(AdapterLines, chargesEachCallAndReportsCtsAsItWasLagEarlier)
{
    constexpr qint64 ms = 1000000, us = 1000;
    VirtualClock clock;
    AdapterLines adapter(std::make_unique<Bridge>(), clock, {1 * ms, 20 * us, 2 * ms});
    adapter.setDtr(true); // the line changes at 1 ms
    EXPECT_EQ(clock.nowNs(), 1 * ms);
    EXPECT_FALSE(adapter.cts());
    EXPECT_EQ(clock.nowNs(), 1 * ms + 20 * us);
    clock.advanceNs(1950 * us);
    EXPECT_FALSE(adapter.cts()); // read at 2.99 ms: the line at 0.99 ms
    EXPECT_TRUE(adapter.cts());  // at 3.01 ms: the line at 1.01 ms

    // A pulse low from 4.01 to 5.01 ms shows from 6.01 to 7.01 ms.
    adapter.setDtr(false);
    adapter.setDtr(true);
    clock.advanceNs(1 * ms);
    EXPECT_FALSE(adapter.cts()); // at 6.03 ms
    clock.advanceNs(1 * ms);
    EXPECT_TRUE(adapter.cts()); // at 7.05 ms

    // Without a lag, CTS is the line as it is.
    AdapterLines fresh(std::make_unique<Bridge>(), clock, {0, 0, 0});
    const qint64 before = clock.nowNs();
    fresh.setDtr(true);
    EXPECT_TRUE(fresh.cts());
    EXPECT_EQ(clock.nowNs(), before);
}
