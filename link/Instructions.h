#pragma once

#include <QtGlobal>

// The serial programming instructions of every target code, as data.
// Target codes: 1 AT89S8252 EEPROM, 2 AT89S8252/AT89S53 flash, 3 AT89S51/52 flash,
// 4 AT89S8253 EEPROM, 5 AT89S8253 flash, 6 ATmega8 EEPROM, 7 ATmega8 flash; 0 none chosen.

// How one instruction byte is made from the address (hi = address / 256, lo = address % 256,
// w = address / 2) and the value. `base` is the constant, the bits OR-ed in, or the mask.
enum class Field : quint8 {
    Const,        // base
    Hi3To5,       // base | (hi & 7) << 3                 (AT89S8252 EEPROM)
    Hi5To7And13,  // base | hi << 3 | (hi >> 3) & 4        (AT89S8252/AT89S53 flash)
    HiMasked,     // hi & base
    Lo,           // lo
    OddSelect,    // base | 0x08 for an odd address: the high byte of the ATmega8 word
    WordHiMasked, // (w >> 8) & base
    WordLoMasked, // (w & 0xFF) & base
    Value,        // the byte to write
    ValueOr,      // base | the byte to write
};

struct ByteRule
{
    Field field;
    quint8 base;
};

struct Instruction
{
    int length; // 0: no instruction
    ByteRule bytes[4];
};

enum class WriteWait : quint8 { None, WriteDelay, MegaEepromDelay, PageBuffer };

struct TargetInstructions
{
    Instruction enable;
    Instruction signature; // length 0: the check passes without asking the chip
    Instruction read;      // the reply to the last byte is the byte read
    Instruction write;     // for the ATmega8 flash: the page-buffer load
    WriteWait writeWait;
    Instruction pageWrite; // ATmega8 flash only, encoded with the page's byte address
    Instruction chipErase;
    // AT89S51/52 flash page mode: these two bytes, encoded with the page's byte address, then
    // the page's 256 bytes in or out.
    Instruction codePageRead{0, {}};
    Instruction codePageWrite{0, {}};
};

const TargetInstructions &instructionsFor(int targetCode);

// Programming Enable's answers: every four-byte chip echoes 0x53 while the third byte goes; an
// AT89S answers 0x69 while the fourth goes, where an AVR shifts back the 00 it was sent.
constexpr quint8 kEnableEcho = 0x53;
constexpr quint8 kAt89sEnableReply = 0x69;

inline bool isAvrTarget(int targetCode)
{
    return targetCode == 6 || targetCode == 7;
}

// The AT89S lock level: the second byte of each instruction sent, in order.
struct LockLevelSteps
{
    int count;
    quint8 modes[4];
};

// Lock and fuse bit instructions of a target code. A length-0 instruction: the family has none.
struct BitInstructions
{
    Instruction lockLevelWrite;   // AT89S lock bits, the level's mode byte as the value
    LockLevelSteps lockLevels[3]; // levels 1, 2, 3
    Instruction lockWrite;        // ATmega8 lock byte as the value
    Instruction lockRead;
    Instruction fuseLowWrite, fuseHighWrite, fuseLowRead, fuseHighRead;
    Instruction userFuseWrite; // AT89S8253 user fuses as the value
    Instruction userFuseRead;
    int writeWaitMs;         // after every lock or fuse write instruction
    quint8 fuseHighFixed;    // fuse high bits serial programming cannot change (SPIEN)
    quint8 fuseHighResetOff; // fuse high bit that, programmed, ends serial programming
    int lockedEnableEcho;    // Programming Enable's echo from a chip whose lock bits hide its
                             // signature; -1 when the signature always shows
};

const BitInstructions &bitInstructionsFor(int targetCode);

quint8 encodeByte(ByteRule rule, int address, quint8 value);
