#pragma once

#include "link/Link.h"

#include <QtGlobal>

// Reads a memory as the operations walk it, byte by byte: a page at a time where the link has
// page mode (zir on the AT89S51/52 flash), else read instructions, as many at once as the port
// is worth asking for (one, on a serial port) but never from `end` on.
class MemoryReader
{
public:
    // Bytes: one read instruction a byte even where the link has page mode, for a few bytes
    // that a page read would cost more than.
    enum class Access { Pages, Bytes };

    // `end`: where the walk stops, the first address not to read ahead of time.
    MemoryReader(Link &link, int end, Access access = Access::Pages)
        : link_(link), pages_(access == Access::Pages), end_(end)
    {
    }

    quint8 read(int address);
    // A byte that read differently from what was expected, read once more after the port's CTS
    // has been measured again: on the quick path a late CTS reads as wrong bytes. Once per
    // reader, so that a chip that really differs is not measured at every byte; elsewhere the
    // byte stands as read.
    quint8 confirm(int address, quint8 read);

private:
    Link &link_;
    bool pages_;
    int end_;
    bool confirmed_ = false;
    // What bytes_ holds: a page (page_ >= 0) or the bytes from first_ on (count_ > 0).
    int page_ = -1;
    int first_ = 0;
    int count_ = 0;
    quint8 bytes_[Link::kCodePageBytes] = {};
};
