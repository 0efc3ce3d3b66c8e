#pragma once

#include <QtGlobal>

// A high-resolution counter with its frequency, and a plain sleep.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 frequency() = 0; // counts per second
    virtual qint64 counter() = 0;
    virtual void sleepMs(int ms) = 0;
};
