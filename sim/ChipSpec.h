#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The chips we can simulate, and what sets them apart, as data read from their datasheets.
enum class ChipModel : quint8 { AT89S8252, AT89S8253, AT89S53, AT89S52, AT89S51, ATmega8 };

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
};

// One row of an instruction table: the instruction matches when
// (b0 & mask0) == match0 and (b1 & mask1) == match1.
struct OpcodeRow
{
    quint8 mask0, match0, mask1, match1;
    ChipOp op;
    AddrField addr;
};

struct ChipSpec
{
    const char *name; // as in "sim:<name>" and on the command line
    const OpcodeRow *rows;
    int rowCount;
    int frameLength; // bytes per instruction
    int flashSize, eepromSize;
    int pageBytes; // flash page buffer; 0 for byte-mode flash
    quint8 signature[3];
    int signatureCount;
    int signatureBase; // address of the first signature byte in the read instruction
    bool echoes;       // AVR: each byte shifts back the one before it
    int enableReply;   // the byte shifted out during the last Programming Enable byte, -1 none
    bool flashAutoErase, eepromAutoErase; // a write replaces the cell instead of clearing bits
    int flashWriteUs, eepromWriteUs, eraseUs, configWriteUs;
    quint8 writeLockMask; // lock bits whose programming forbids memory writes
    quint8 readLockMask;  // lock bits whose programming forbids memory reads
    bool signatureNeedsReadAccess;
    bool lockGuardsFuses;
    bool pollByComplement;       // a read during a byte write returns the byte with bit 7 inverted
    quint8 lockBitsMask;         // the lock byte's meaningful bits; the others read as 1
    int lockReadShift;           // where the read-lock instruction puts them
    quint8 fixedFuseHighMask;    // fuse high bits the serial interface cannot change
    quint8 resetDisableFuseHigh; // fuse high bit that, programmed, takes RESET (and ISP) away
    quint8 eesaveFuseHigh;       // fuse high bit that, programmed, keeps EEPROM through an erase
    quint8 freshLock, freshFuseLow, freshFuseHigh, freshUserFuses;
    quint8 calibration[4];
};

const ChipSpec &chipSpec(ChipModel model);
std::optional<ChipModel> chipModelFromName(const QString &name);
