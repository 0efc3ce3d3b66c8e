#pragma once

// A chip as the user names it with -p (and as a sim: port names its simulated chip). Several
// parts share a row of the chip table (the ATmega8515 and ATmega8535 are programmed as the
// ATmega8), but the signature check and the fuse bit names tell them apart. Plain data with
// no includes, so that the simulated chips below ops/ read the same names.
struct Part
{
    const char *name;         // the datasheet's, as the signature table names it
    const char *rowName;      // the chip table row it is programmed as
    const char *names[4];     // every name -p takes for it, compared without case; the first
                              // is also its simulated chip's
    const char *highFuseBit7; // the datasheet's name of bit 7 of the high fuse, or nullptr
    bool hasSignature;        // the chip answers a signature read
};

inline constexpr Part kParts[] = {
    {"AT89S8252", "s8252", {"s8252", "at89s8252", "89s8252", nullptr}, nullptr, false},
    {"AT89S8253", "s8253", {"s8253", "at89s8253", "89s8253", nullptr}, nullptr, true},
    {"AT89S53", "s53", {"s53", "at89s53", "89s53", nullptr}, nullptr, false},
    {"AT89S52", "s52", {"s52", "at89s52", "89s52", nullptr}, nullptr, true},
    {"AT89S51", "s51", {"s51", "at89s51", "89s51", nullptr}, nullptr, true},
    {"ATmega8", "atmega8", {"atmega8", "m8", nullptr, nullptr}, "RSTDISBL", true},
    {"ATmega8515", "atmega8", {"atmega8515", "m8515", nullptr, nullptr}, "S8515C", true},
    {"ATmega8535", "atmega8", {"atmega8535", "m8535", nullptr, nullptr}, "S8535C", true},
};
