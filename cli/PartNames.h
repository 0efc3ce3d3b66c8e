#pragma once

#include <QString>

struct ChipRow;

// A chip as the user names it with -p. Several parts share a row of the chip table (the
// ATmega8515 and ATmega8535 are programmed as the ATmega8), but the signature check and the
// fuse bit names tell them apart.
struct Part
{
    const char *name;         // the datasheet's, as the signature table names it
    const char *rowName;      // the chip table row it is programmed as
    const char *names[4];     // every name -p takes for it, compared without case
    const char *highFuseBit7; // the datasheet's name of bit 7 of the high fuse, or nullptr
    bool hasSignature;        // the chip answers a signature read
};

// nullptr when no part has that name.
const Part *partByName(const QString &name);
const ChipRow &chipRowOf(const Part &part);
// Every name of every part, in table order, and "auto": for the help and the shell completion.
QString partNamesText();
