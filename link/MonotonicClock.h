#pragma once

#include "seams/Clock.h"

class MonotonicClock : public Clock
{
public:
    qint64 frequency() override;
    qint64 counter() override;
    void sleepMs(int ms) override;
};
