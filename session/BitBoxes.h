#pragma once

#include "resources/StringTable.h"

#include <QString>
#include <QtGlobal>

class TerminalWindow;
struct Part;

// The window's lock and fuse check boxes, with the bit names of the datasheets.
struct NamedBit
{
    const char *box;
    const char *name;
    quint8 bit;
};

struct BitGroup
{
    const NamedBit *bits;
    int count;
    bool checkedIsOne; // the AT89S8253's sense; on the ATmega8 a checked box is a 0
    quint8 unboxed;    // bits without a box, shown as the chip reads them
};

extern const BitGroup kLock;
extern const BitGroup kFuseLow;
extern const BitGroup kFuseHigh;
extern const BitGroup kUserFuses;

void setBoxes(TerminalWindow &window, const BitGroup &group, quint8 byte);
quint8 byteFromBoxes(const TerminalWindow &window, const BitGroup &group);

// "Lock: 0xFC (programados: LB2 LB1)": the byte the boxes hold, and the names of its
// programmed (0) bits; bit 7 of the high fuse by the part's own name.
QString describeBoxes(const TerminalWindow &window, const BitGroup &group, S label,
                      const Part &part);
