#include "Instructions.h"

namespace {

constexpr ByteRule C(quint8 b)
{
    return {Field::Const, b};
}
constexpr ByteRule F(Field f, quint8 base = 0)
{
    return {f, base};
}

constexpr Instruction kNone = {0, {}};
constexpr Instruction kEnable3 = {3, {C(0xAC), C(0x53), C(0x00)}};
constexpr Instruction kEnable4 = {4, {C(0xAC), C(0x53), C(0x00), C(0x00)}};
constexpr Instruction kErase3 = {3, {C(0xAC), C(0x04), C(0x00)}};
constexpr Instruction kErase4 = {4, {C(0xAC), C(0x80), C(0x00), C(0x00)}};
constexpr Instruction kSig89S = {4, {C(0x28), C(0x00), C(0x00), C(0x00)}};
constexpr Instruction kSig8253 = {4, {C(0x28), C(0x00), C(0x30), C(0x00)}};
constexpr Instruction kSigMega = {4, {C(0x30), C(0x00), C(0x00), C(0x00)}};

constexpr Instruction read4(quint8 op, quint8 hiMask)
{
    return {4, {C(op), F(Field::HiMasked, hiMask), F(Field::Lo), C(0x00)}};
}
constexpr Instruction write4(quint8 op, quint8 hiMask)
{
    return {4, {C(op), F(Field::HiMasked, hiMask), F(Field::Lo), F(Field::Value)}};
}

constexpr TargetInstructions kTargets[] = {
    // 0: no chip model chosen
    {kEnable3, {2, {C(0x28), C(0x00)}}, kNone, kNone, WriteWait::None, kNone, kErase3},
    // 1: AT89S8252 EEPROM
    {kEnable3,
     kNone,
     {3, {F(Field::Hi3To5, 0x05), F(Field::Lo), C(0x00)}},
     {3, {F(Field::Hi3To5, 0x06), F(Field::Lo), F(Field::Value)}},
     WriteWait::WriteDelay,
     kNone,
     kErase3},
    // 2: AT89S8252 or AT89S53 flash
    {kEnable3,
     kNone,
     {3, {F(Field::Hi5To7And13, 0x01), F(Field::Lo), C(0x00)}},
     {3, {F(Field::Hi5To7And13, 0x02), F(Field::Lo), F(Field::Value)}},
     WriteWait::WriteDelay,
     kNone,
     kErase3},
    // 3: AT89S51 or AT89S52 flash; the page byte is A12..A8
    {kEnable4,
     kSig89S,
     read4(0x20, 0x3F),
     write4(0x40, 0x3F),
     WriteWait::WriteDelay,
     kNone,
     kErase4,
     {2, {C(0x30), F(Field::HiMasked, 0x1F)}},
     {2, {C(0x50), F(Field::HiMasked, 0x1F)}}},
    // 4: AT89S8253 EEPROM
    {kEnable4, kSig8253, read4(0xA0, 0x07), write4(0xC0, 0x07), WriteWait::WriteDelay, kNone,
     kErase4},
    // 5: AT89S8253 flash
    {kEnable4, kSig8253, read4(0x20, 0x3F), write4(0x40, 0x3F), WriteWait::WriteDelay, kNone,
     kErase4},
    // 6: ATmega8 EEPROM
    {kEnable4, kSigMega, read4(0xA0, 0x01), write4(0xC0, 0x01), WriteWait::MegaEepromDelay, kNone,
     kErase4},
    // 7: ATmega8 flash, through the page buffer
    {kEnable4,
     kSigMega,
     {4,
      {F(Field::OddSelect, 0x20), F(Field::WordHiMasked, 0x0F), F(Field::WordLoMasked, 0xFF),
       C(0x00)}},
     {4, {F(Field::OddSelect, 0x40), C(0x00), F(Field::WordLoMasked, 0x1F), F(Field::Value)}},
     WriteWait::PageBuffer,
     {4, {C(0x4C), F(Field::WordHiMasked, 0x0F), F(Field::WordLoMasked, 0xE0), C(0x00)}},
     kErase4},
};

// Lock and fuse bits. Fields: AT89S lock write and its levels 1..3; ATmega8 lock write and
// read; fuse low and high write, low and high read; AT89S8253 user fuse write and read; wait
// after each write (ms); fixed fuse high bits; RESET-disable fuse high bit; locked echo.
constexpr Instruction kLockMode3 = {3, {C(0xAC), F(Field::Value), C(0x00)}};
constexpr Instruction kLockMode4 = {4, {C(0xAC), F(Field::Value), C(0x00), C(0x00)}};
constexpr Instruction kRead(quint8 op, quint8 b1 = 0x00)
{
    return {4, {C(op), C(b1), C(0x00), C(0x00)}};
}
// clang-format off
constexpr BitInstructions kNoBits = {
    kNone, {},
    kNone, kNone,
    kNone, kNone, kNone, kNone,
    kNone, kNone,
    0, 0, 0, -1};
// Each level programs one more of LB1..LB3, counted from the top bit of the mode byte.
constexpr BitInstructions k89S8252Bits = {
    kLockMode3, {{1, {0x67}}, {1, {0x27}}, {1, {0x07}}},
    kNone, kNone,
    kNone, kNone, kNone, kNone,
    kNone, kNone,
    50, 0, 0, -1};
// One instruction per lock mode. In lock modes 3 and 4 the chip hides its signature but still
// echoes 0x69 to Programming Enable.
constexpr BitInstructions k89S5xBits = {
    kLockMode4, {{2, {0xE0, 0xE1}}, {3, {0xE0, 0xE1, 0xE2}}, {4, {0xE0, 0xE1, 0xE2, 0xE3}}},
    kNone, kNone,
    kNone, kNone, kNone, kNone,
    kNone, kNone,
    50, 0, 0, 0x69};
constexpr BitInstructions k89S8253Bits = {
    kLockMode4, {{1, {0xE6}}, {1, {0xE5}}, {1, {0xE3}}},
    kNone, kNone,
    kNone, kNone, kNone, kNone,
    {4, {C(0xAC), F(Field::ValueOr, 0x10), C(0x00), C(0x00)}}, kRead(0x21),
    50, 0, 0, -1};
// Bits 6 and 7 of the lock byte are always sent as 1. A fuse or lock write takes up to 4.5 ms
// on the ATmega8; an instruction sent meanwhile may be lost or misprogram. SPIEN cannot be
// changed in serial programming mode; a programmed RSTDISBL makes RESET an I/O pin.
constexpr BitInstructions kMegaBits = {
    kNone, {},
    {4, {C(0xAC), C(0xE0), C(0x00), F(Field::ValueOr, 0xC0)}}, kRead(0x58),
    {4, {C(0xAC), C(0xA0), C(0x00), F(Field::Value)}},
    {4, {C(0xAC), C(0xA8), C(0x00), F(Field::Value)}},
    kRead(0x50), kRead(0x58, 0x08),
    kNone, kNone,
    5, 0x20, 0x80, -1};
// clang-format on

constexpr const BitInstructions *kBits[] = {
    &kNoBits,      &k89S8252Bits, &k89S8252Bits, &k89S5xBits,
    &k89S8253Bits, &k89S8253Bits, &kMegaBits,    &kMegaBits,
};

} // namespace

const BitInstructions &bitInstructionsFor(int targetCode)
{
    if (targetCode < 1 || targetCode > 7)
        return *kBits[0];
    return *kBits[targetCode];
}

const TargetInstructions &instructionsFor(int targetCode)
{
    if (targetCode < 1 || targetCode > 7)
        return kTargets[0];
    return kTargets[targetCode];
}

quint8 encodeByte(ByteRule rule, int address, quint8 value)
{
    const unsigned hi = unsigned(address) / 256;
    const unsigned lo = unsigned(address) % 256;
    const unsigned w = unsigned(address) / 2;
    switch (rule.field) {
    case Field::Const:
        return rule.base;
    case Field::Hi3To5:
        return quint8(rule.base | (hi & 7) << 3);
    case Field::Hi5To7And13:
        return quint8(rule.base | hi << 3 | ((hi >> 3) & 4));
    case Field::HiMasked:
        return quint8(hi & rule.base);
    case Field::Lo:
        return quint8(lo);
    case Field::OddSelect:
        return quint8(rule.base | ((address & 1) ? 0x08 : 0x00));
    case Field::WordHiMasked:
        return quint8((w >> 8) & rule.base);
    case Field::WordLoMasked:
        return quint8((w & 0xFF) & rule.base);
    case Field::Value:
        return value;
    case Field::ValueOr:
        return quint8(rule.base | value);
    }
    return 0;
}
