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
    // 3: AT89S51 or AT89S52 flash
    {kEnable4, kSig89S, read4(0x20, 0x3F), write4(0x40, 0x3F), WriteWait::WriteDelay, kNone,
     kErase4},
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

} // namespace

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
    }
    return 0;
}
