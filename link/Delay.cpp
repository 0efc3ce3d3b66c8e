#include "Delay.h"

#include "seams/Clock.h"

namespace {

void spin(Clock &clock, double count, long double unitsPerSecond)
{
    // Frequency read on every call; the target is kept unrounded so that a fraction of a
    // count still means one more spin.
    const long double target = static_cast<long double>(count) *
                               static_cast<long double>(clock.frequency()) / unitsPerSecond;
    const qint64 start = clock.counter();
    qint64 elapsed = 0;
    while (target > static_cast<long double>(elapsed))
        elapsed = clock.counter() - start;
}

} // namespace

void DelayMicroseconds(Clock &clock, double count)
{
    spin(clock, count, 1000000.0L);
}

void DelayMilliseconds(Clock &clock, double count)
{
    spin(clock, count, 1000.0L);
}
