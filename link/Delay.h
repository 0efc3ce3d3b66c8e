#pragma once

class Clock;

// Busy-waits on the counter: no sleep, no event processing. A count of 0 returns at once.
void DelayMicroseconds(Clock &clock, double count);
void DelayMilliseconds(Clock &clock, double count);
