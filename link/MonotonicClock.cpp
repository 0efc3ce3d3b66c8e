#include "MonotonicClock.h"

#include <ctime>
#include <thread>

qint64 MonotonicClock::frequency()
{
    return 1000000000;
}

qint64 MonotonicClock::counter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void MonotonicClock::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
