#pragma once

#include <QtGlobal>
#include <vector>

// One instruction as it went over the wire: each byte sent, the byte read back while it was
// sent, and the half-clock it was sent at.
struct Exchange
{
    int length = 0;
    quint8 sent[4] = {};
    quint8 received[4] = {};
    int halfClockUs = 0;
};

// What a diagnosis reads: every instruction of a look at the chip, in order.
using Transcript = std::vector<Exchange>;
