#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QStringList;

// The chips we can simulate, and what sets them apart, as data read from their datasheets.
enum class ChipModel : quint8 {
    AT89S8252,
    AT89S8253,
    AT89S53,
    AT89S52,
    AT89S51,
    ATmega8,
    ATmega8515,
    ATmega8535,
    Count_
};

// What a decoded serial programming instruction does.
enum class ChipOp : quint8 {
    Enable,
    ChipErase,
    ReadFlash,
    WriteFlash, // byte mode
    ReadEeprom,
    WriteEeprom,
    LoadPage,  // ATmega8 flash page buffer, one byte
    WritePage, // ATmega8 flash page buffer to flash
    ReadLock,
    WriteLockTopBits, // AT89S8252/AT89S53: LB1..LB3 in bits 7..5 of byte 2, 0 programs
    WriteLockMode,    // AT89S51/52: mode 2..4 in bits 1..0 programs LB1, LB2 or LB3
    WriteLockLowBits, // AT89S8253: LB1..LB3 in bits 0..2 of byte 2, 0 programs
    WriteLockByte,    // ATmega8: the lock byte in byte 4, 0 programs
    ReadFuseLow,
    ReadFuseHigh,
    WriteFuseLow,
    WriteFuseHigh,
    ReadUserFuses,
    WriteUserFuses,
    ReadSignature,
    ReadCalibration,
    ReadCodePage,  // AT89S51/52: the page number, then 256 bytes out
    WriteCodePage, // AT89S51/52: the page number, then 256 bytes in, each a byte write
    Count_
};

// Where an instruction carries its address. b0..b3 are the instruction's bytes.
enum class AddrField : quint8 {
    None,
    B0Hi5,      // (b0 >> 3) << 8 | b1                    AT89S8252 flash
    B0Hi5A13,   // as B0Hi5, plus A13 in bit 2 of b0       AT89S53 flash
    B0Hi3,      // ((b0 >> 3) & 7) << 8 | b1               AT89S8252 EEPROM
    B1,         // b1
    B1B2,       // b1 << 8 | b2
    B2,         // b2
    Word,       // byte address of word b1 << 8 | b2, high byte when bit 3 of b0 is set
    WordInPage, // byte offset in the page buffer of word b2, high byte per bit 3 of b0
    B1Page,     // b1 << 8: the first byte of a 256-byte page
};

// One row of an instruction table: the instruction matches when
// (b0 & mask0) == match0 and (b1 & mask1) == match1.
struct OpcodeRow
{
    quint8 mask0, match0, mask1, match1;
    ChipOp op;
    AddrField addr;
};

struct ChipInstructionSet
{
    const OpcodeRow *rows;
    int rowCount;
    int frameLength; // bytes per instruction
    bool echoes;     // each byte shifts back the one received before it
    int enableReply; // the byte shifted out during the last Programming Enable byte, -1 none
};

struct ChipSignature
{
    quint8 bytes[3];
    int count;            // 0: the chip has no signature read
    int base;             // address of the first byte in the read instruction
    bool needsReadAccess; // hidden while the lock bits forbid reads
};

// Write and erase cycles, in microseconds, and what a write does to the cell.
struct ChipCycles
{
    int flashWriteUs, eepromWriteUs, eraseUs, configWriteUs;
    bool flashAutoErase, eepromAutoErase; // a write replaces the cell instead of clearing bits
    bool pollByComplement; // a read during a byte write returns it with bit 7 inverted
};

// The lock byte: bits 0..2 are LB1..LB3 on the AT89S chips, the six lock bits on the ATmega8;
// 0 is programmed.
struct ChipLock
{
    quint8 bitsMask;      // the meaningful bits; the others read as 1
    int readShift;        // where the read-lock instruction puts them
    quint8 writeLockMask; // bits whose programming forbids memory writes
    quint8 readLockMask;  // bits whose programming forbids memory reads
    bool guardsFuses;     // a write lock also forbids fuse writes
    bool readsAsOne;      // the read-lock instruction shows a programmed bit as 1
};

struct ChipFuses
{
    quint8 low, high, user;  // as shipped
    quint8 fixedHighMask;    // fuse high bits the serial interface cannot change
    quint8 resetDisableHigh; // fuse high bit that, programmed, takes RESET (and ISP) away
    quint8 eesaveHigh;       // fuse high bit that, programmed, keeps EEPROM through an erase
};

struct ChipProfile
{
    const char *name; // as in "sim:<name>" and on the command line
    ChipInstructionSet instructions;
    int flashSize, eepromSize;
    int pageBytes; // flash page buffer; 0 for byte-mode flash
    ChipSignature signature;
    ChipCycles cycles;
    ChipLock lock;
    ChipFuses fuses;
    quint8 calibration[4];
};

const ChipProfile &chipProfile(ChipModel model);
// A simulated chip by any name -p takes for its part, compared without case.
std::optional<ChipModel> chipModelFromName(const QString &name);
// Those names, in the part table's order: what a sim: port takes.
QStringList simulatedChipNames();
