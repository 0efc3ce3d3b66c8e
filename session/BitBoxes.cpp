#include "session/BitBoxes.h"

#include "ops/PartNames.h"
#include "session/ChipTexts.h"
#include "session/TerminalWindow.h"

namespace {

constexpr NamedBit kLockBits[] = {
    {"CheckBoxLock5", "BLB12", 0x20}, {"CheckBoxLock4", "BLB11", 0x10},
    {"CheckBoxLock3", "BLB02", 0x08}, {"CheckBoxLock2", "BLB01", 0x04},
    {"CheckBoxLock1", "LB2", 0x02},   {"CheckBoxLock0", "LB1", 0x01},
};
constexpr NamedBit kFuseLowBits[] = {
    {"CheckboxFuse7l", "BODLEVEL", 0x80}, {"CheckboxFuse6l", "BODEN", 0x40},
    {"CheckboxFuse5l", "SUT1", 0x20},     {"CheckboxFuse4l", "SUT0", 0x10},
    {"CheckboxFuse3l", "CKSEL3", 0x08},   {"CheckboxFuse2l", "CKSEL2", 0x04},
    {"CheckboxFuse1l", "CKSEL1", 0x02},   {"CheckboxFuse0l", "CKSEL0", 0x01},
};
// Bit 7 is named by the part: RSTDISBL on the ATmega8, S8515C or S8535C on the others.
constexpr NamedBit kFuseHighBits[] = {
    {"CheckboxFuse7h", nullptr, 0x80},   {"CheckboxFuse6h", "WDTON", 0x40},
    {"CheckboxFuse5h", "SPIEN", 0x20},   {"CheckboxFuse4h", "CKOPT", 0x10},
    {"CheckboxFuse3h", "EESAVE", 0x08},  {"CheckboxFuse2h", "BOOTSZ1", 0x04},
    {"CheckboxFuse1h", "BOOTSZ0", 0x02}, {"CheckboxFuse0h", "BOOTRST", 0x01},
};
constexpr NamedBit kUserFuseBits[] = {
    {"CheckBoxFuse894", "FUSE4", 0x08},
    {"CheckBoxFuse893", "FUSE3", 0x04},
    {"CheckBoxFuse892", "FUSE2", 0x02},
    {"CheckBoxFuse891", "FUSE1", 0x01},
};

template <size_t N>
constexpr BitGroup bitGroup(const NamedBit (&bits)[N], bool checkedIsOne, quint8 unboxed)
{
    return {bits, int(N), checkedIsOne, unboxed};
}

} // namespace

const BitGroup kLock = bitGroup(kLockBits, false, 0xC0);
const BitGroup kFuseLow = bitGroup(kFuseLowBits, false, 0);
const BitGroup kFuseHigh = bitGroup(kFuseHighBits, false, 0);
const BitGroup kUserFuses = bitGroup(kUserFuseBits, true, 0);

void setBoxes(TerminalWindow &window, const BitGroup &group, quint8 byte)
{
    for (int i = 0; i < group.count; ++i) {
        const bool one = (byte & group.bits[i].bit) != 0;
        window.setChecked(QLatin1String(group.bits[i].box), one == group.checkedIsOne);
    }
}

quint8 byteFromBoxes(const TerminalWindow &window, const BitGroup &group)
{
    quint8 byte = group.unboxed;
    for (int i = 0; i < group.count; ++i) {
        if (window.isChecked(QLatin1String(group.bits[i].box)) == group.checkedIsOne)
            byte |= group.bits[i].bit;
    }
    return byte;
}

QString describeBoxes(const TerminalWindow &window, const BitGroup &group, S label,
                      const Part &part)
{
    QStringList programmed;
    for (int i = 0; i < group.count; ++i) {
        if (!group.checkedIsOne && window.isChecked(QLatin1String(group.bits[i].box))) {
            const char *name = group.bits[i].name ? group.bits[i].name : part.highFuseBit7;
            programmed << QLatin1String(name);
        }
    }
    QString text = str(label).arg(hexByte(byteFromBoxes(window, group)));
    if (!programmed.isEmpty())
        text += str(S::ZirProgrammedBits).arg(programmed.join(QLatin1Char(' ')));
    return text;
}
