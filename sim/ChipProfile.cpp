#include "ChipProfile.h"

#include "ops/PartTable.h"

#include <QStringList>
#include <iterator>

namespace {

// The serial programming instruction sets, as the chips decode them. Rows are tried in order.

// AT89S8252: three-byte instructions; the high address bits ride in the first byte, whose
// low bits say what to do (x01 read code, x10 write code, 101 read data, 110 write data).
constexpr OpcodeRow kAt89s8252[] = {
    {0xFF, 0xAC, 0xFF, 0x53, ChipOp::Enable, AddrField::None},
    {0xFF, 0xAC, 0x07, 0x04, ChipOp::ChipErase, AddrField::None},
    {0xFF, 0xAC, 0x07, 0x07, ChipOp::WriteLockTopBits, AddrField::None},
    {0x07, 0x01, 0x00, 0x00, ChipOp::ReadFlash, AddrField::B0Hi5},
    {0x07, 0x02, 0x00, 0x00, ChipOp::WriteFlash, AddrField::B0Hi5},
    {0x07, 0x05, 0x00, 0x00, ChipOp::ReadEeprom, AddrField::B0Hi3},
    {0x07, 0x06, 0x00, 0x00, ChipOp::WriteEeprom, AddrField::B0Hi3},
};

// AT89S53: the same frame, no data memory; bit 2 of the first byte is A13.
constexpr OpcodeRow kAt89s53[] = {
    {0xFF, 0xAC, 0xFF, 0x53, ChipOp::Enable, AddrField::None},
    {0xFF, 0xAC, 0x07, 0x04, ChipOp::ChipErase, AddrField::None},
    {0xFF, 0xAC, 0x07, 0x07, ChipOp::WriteLockTopBits, AddrField::None},
    {0x03, 0x01, 0x00, 0x00, ChipOp::ReadFlash, AddrField::B0Hi5A13},
    {0x03, 0x02, 0x00, 0x00, ChipOp::WriteFlash, AddrField::B0Hi5A13},
};

// AT89S51 and AT89S52: four-byte instructions, and the page modes (0x30, 0x50), whose second
// byte is the page number and after which every byte is data until 256 have been shifted.
constexpr OpcodeRow kAt89s5x[] = {
    {0xFF, 0xAC, 0xFF, 0x53, ChipOp::Enable, AddrField::None},
    {0xFF, 0xAC, 0xE0, 0x80, ChipOp::ChipErase, AddrField::None},
    {0xFF, 0xAC, 0xFC, 0xE0, ChipOp::WriteLockMode, AddrField::None},
    {0xFF, 0x20, 0x00, 0x00, ChipOp::ReadFlash, AddrField::B1B2},
    {0xFF, 0x40, 0x00, 0x00, ChipOp::WriteFlash, AddrField::B1B2},
    {0xFF, 0x24, 0x00, 0x00, ChipOp::ReadLock, AddrField::None},
    {0xFF, 0x28, 0x00, 0x00, ChipOp::ReadSignature, AddrField::B1},
    {0xFF, 0x30, 0x00, 0x00, ChipOp::ReadCodePage, AddrField::B1Page},
    {0xFF, 0x50, 0x00, 0x00, ChipOp::WriteCodePage, AddrField::B1Page},
};

// AT89S8253: four-byte instructions with code and data memory, user fuses and the signature
// at 30H..32H. Page modes are not modelled.
constexpr OpcodeRow kAt89s8253[] = {
    {0xFF, 0xAC, 0xFF, 0x53, ChipOp::Enable, AddrField::None},
    {0xFF, 0xAC, 0xE0, 0x80, ChipOp::ChipErase, AddrField::None},
    {0xFF, 0xAC, 0xF8, 0xE0, ChipOp::WriteLockLowBits, AddrField::None},
    {0xFF, 0xAC, 0xF0, 0x10, ChipOp::WriteUserFuses, AddrField::None},
    {0xFF, 0x20, 0x00, 0x00, ChipOp::ReadFlash, AddrField::B1B2},
    {0xFF, 0x40, 0x00, 0x00, ChipOp::WriteFlash, AddrField::B1B2},
    {0xFF, 0xA0, 0x00, 0x00, ChipOp::ReadEeprom, AddrField::B1B2},
    {0xFF, 0xC0, 0x00, 0x00, ChipOp::WriteEeprom, AddrField::B1B2},
    {0xFF, 0x24, 0x00, 0x00, ChipOp::ReadLock, AddrField::None},
    {0xFF, 0x21, 0x00, 0x00, ChipOp::ReadUserFuses, AddrField::None},
    {0xFF, 0x28, 0x00, 0x00, ChipOp::ReadSignature, AddrField::B2},
};

// ATmega8: bit 3 of the first byte selects the high byte of a flash word.
constexpr OpcodeRow kAtmega8[] = {
    {0xFF, 0xAC, 0xFF, 0x53, ChipOp::Enable, AddrField::None},
    {0xFF, 0xAC, 0xE0, 0x80, ChipOp::ChipErase, AddrField::None},
    {0xFF, 0xAC, 0xE0, 0xE0, ChipOp::WriteLockByte, AddrField::None},
    {0xFF, 0xAC, 0xFF, 0xA0, ChipOp::WriteFuseLow, AddrField::None},
    {0xFF, 0xAC, 0xFF, 0xA8, ChipOp::WriteFuseHigh, AddrField::None},
    {0xF7, 0x20, 0x00, 0x00, ChipOp::ReadFlash, AddrField::Word},
    {0xF7, 0x40, 0x00, 0x00, ChipOp::LoadPage, AddrField::WordInPage},
    {0xFF, 0x4C, 0x00, 0x00, ChipOp::WritePage, AddrField::B1B2},
    {0xFF, 0xA0, 0x00, 0x00, ChipOp::ReadEeprom, AddrField::B1B2},
    {0xFF, 0xC0, 0x00, 0x00, ChipOp::WriteEeprom, AddrField::B1B2},
    {0xFF, 0x58, 0x08, 0x00, ChipOp::ReadLock, AddrField::None},
    {0xFF, 0x58, 0x08, 0x08, ChipOp::ReadFuseHigh, AddrField::None},
    {0xFF, 0x50, 0x08, 0x00, ChipOp::ReadFuseLow, AddrField::None},
    {0xFF, 0x30, 0x00, 0x00, ChipOp::ReadSignature, AddrField::B2},
    {0xFF, 0x38, 0x00, 0x00, ChipOp::ReadCalibration, AddrField::B2},
};

// Where a datasheet gives only a typical write time, or none, the cycle is one a real part
// meets; the program's own waits are longer than each of these.
// clang-format off
constexpr ChipProfile kAtmega8Profile =
    {"atmega8",
     {kAtmega8, int(std::size(kAtmega8)), 4, true, -1},
     8192, 512, 64,
     {{0x1E, 0x93, 0x07}, 3, 0, false},
     {4500, 9000, 9000, 4500, false, true, false},
     {0x3F, 0, 0x03, 0x02, true, false},
     {0xE1, 0xD9, 0xFF, 0x20, 0x80, 0x08},
     {0xA7, 0xA9, 0xAB, 0xAD}};
// clang-format on

// The ATmega8515 and ATmega8535 take the ATmega8's instructions and sizes (8 KB of flash in
// 32-word pages, 512 bytes of EEPROM) under their own signature. Bit 7 of their fuse high
// byte is the compatibility fuse (S8515C, S8535C), so no fuse takes their RESET away.
constexpr ChipProfile atmega85x5(const char *name, quint8 part, quint8 calibration)
{
    ChipProfile profile = kAtmega8Profile;
    profile.name = name;
    profile.signature.bytes[2] = part;
    profile.fuses.resetDisableHigh = 0;
    for (int i = 0; i < 4; ++i)
        profile.calibration[i] = quint8(calibration + 2 * i);
    return profile;
}

// clang-format off
constexpr ChipProfile kProfiles[] = {
    {"s8252",
     {kAt89s8252, int(std::size(kAt89s8252)), 3, false, -1},
     8192, 2048, 0,
     {{0, 0, 0}, 0, 0, false},
     {2500, 2500, 16000, 2500, true, true, true},
     {0x07, 0, 0x07, 0x06, false, false},
     {0xFF, 0xFF, 0xFF, 0, 0, 0},
     {0, 0, 0, 0}},
    {"s8253",
     {kAt89s8253, int(std::size(kAt89s8253)), 4, true, 0x69},
     12288, 2048, 0,
     {{0x1E, 0x73, 0xFF}, 3, 0x30, false},
     {4000, 4000, 16000, 4000, false, true, true},
     {0x07, 0, 0x07, 0x06, false, false},
     {0xFF, 0xFF, 0x0F, 0, 0, 0},
     {0, 0, 0, 0}},
    {"s53",
     {kAt89s53, int(std::size(kAt89s53)), 3, false, -1},
     12288, 0, 0,
     {{0, 0, 0}, 0, 0, false},
     {2500, 2500, 16000, 2500, true, true, true},
     {0x07, 0, 0x07, 0x06, false, false},
     {0xFF, 0xFF, 0xFF, 0, 0, 0},
     {0, 0, 0, 0}},
    {"s52",
     {kAt89s5x, int(std::size(kAt89s5x)), 4, true, 0x69},
     8192, 0, 0,
     {{0x1E, 0x52, 0x06}, 3, 0, true},
     {500, 500, 500000, 500, false, true, true},
     {0x07, 2, 0x07, 0x06, false, true},
     {0xFF, 0xFF, 0xFF, 0, 0, 0},
     {0, 0, 0, 0}},
    {"s51",
     {kAt89s5x, int(std::size(kAt89s5x)), 4, true, 0x69},
     4096, 0, 0,
     {{0x1E, 0x51, 0x06}, 3, 0, true},
     {500, 500, 500000, 500, false, true, true},
     {0x07, 2, 0x07, 0x06, false, true},
     {0xFF, 0xFF, 0xFF, 0, 0, 0},
     {0, 0, 0, 0}},
    kAtmega8Profile,
    atmega85x5("atmega8515", 0x06, 0xA4),
    atmega85x5("atmega8535", 0x08, 0xA5),
};
// clang-format on

static_assert(std::size(kProfiles) == size_t(ChipModel::Count_), "one profile per model");

// A part is simulated by the profile named with its first name.
std::optional<ChipModel> modelOf(const Part &part)
{
    for (size_t i = 0; i < std::size(kProfiles); ++i) {
        if (qstrcmp(part.names[0], kProfiles[i].name) == 0)
            return ChipModel(i);
    }
    return std::nullopt;
}

} // namespace

const ChipProfile &chipProfile(ChipModel model)
{
    return kProfiles[int(model)];
}

std::optional<ChipModel> chipModelFromName(const QString &name)
{
    for (const Part &part : kParts) {
        const std::optional<ChipModel> model = modelOf(part);
        for (const char *known : part.names) {
            if (model && known && name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                return model;
        }
    }
    return std::nullopt;
}

QStringList simulatedChipNames()
{
    QStringList names;
    for (const Part &part : kParts) {
        for (const char *known : part.names) {
            if (known && modelOf(part))
                names << QLatin1String(known);
        }
    }
    return names;
}
