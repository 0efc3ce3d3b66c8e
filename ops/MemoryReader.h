#pragma once

#include "link/Link.h"

#include <QtGlobal>

// Reads a memory as the operations walk it, byte by byte: a page at a time where the link has
// page mode (zir on the AT89S51/52 flash), one read instruction a byte everywhere else.
class MemoryReader
{
public:
    // Bytes: one read instruction a byte even where the link has page mode, for a few bytes
    // that a page read would cost more than.
    enum class Access { Pages, Bytes };

    explicit MemoryReader(Link &link, Access access = Access::Pages)
        : link_(link), pages_(access == Access::Pages)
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
    bool confirmed_ = false;
    int page_ = -1;
    quint8 bytes_[Link::kCodePageBytes] = {};
};
