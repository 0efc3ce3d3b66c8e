#include "DeviceVerbs.h"

#include "ByteValue.h"
#include "ChipSession.h"
#include "ops/ChipTable.h"
#include "ops/LockFuseBits.h"
#include "resources/StringTable.h"

#include <QTextStream>

namespace {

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
constexpr NamedBit kFuseHighBits[] = {
    {"CheckboxFuse7h", "RSTDISBL", 0x80}, {"CheckboxFuse6h", "WDTON", 0x40},
    {"CheckboxFuse5h", "SPIEN", 0x20},    {"CheckboxFuse4h", "CKOPT", 0x10},
    {"CheckboxFuse3h", "EESAVE", 0x08},   {"CheckboxFuse2h", "BOOTSZ1", 0x04},
    {"CheckboxFuse1h", "BOOTSZ0", 0x02},  {"CheckboxFuse0h", "BOOTRST", 0x01},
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

constexpr BitGroup kLock = bitGroup(kLockBits, false, 0xC0);
constexpr BitGroup kFuseLow = bitGroup(kFuseLowBits, false, 0);
constexpr BitGroup kFuseHigh = bitGroup(kFuseHighBits, false, 0);
constexpr BitGroup kUserFuses = bitGroup(kUserFuseBits, true, 0);

constexpr quint8 kResetDisable = 0x80; // RSTDISBL in the ATmega8's fuse high byte
const QString kLevelList = QStringLiteral("ComboBox1");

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

// "Lock: 0xFC (programados: LB2 LB1)": the byte the boxes hold, and the names of its
// programmed (0) bits.
QString describeBoxes(const TerminalWindow &window, const BitGroup &group, S label)
{
    QStringList programmed;
    for (int i = 0; i < group.count; ++i) {
        if (!group.checkedIsOne && window.isChecked(QLatin1String(group.bits[i].box)))
            programmed << QLatin1String(group.bits[i].name);
    }
    QString text = str(label).arg(hexByte(byteFromBoxes(window, group)));
    if (!programmed.isEmpty())
        text += str(S::ZirProgrammedBits).arg(programmed.join(QLatin1Char(' ')));
    return text;
}

// The lock bits an AT89S level programs: level n, LB1 to LBn.
constexpr const char *kLevelBits[] = {"LB1", "LB2", "LB3"};

QString levelBits(int level)
{
    QStringList names;
    for (int i = 0; i < level; ++i)
        names << QLatin1String(kLevelBits[i]);
    return names.join(QLatin1Char(' '));
}

bool isRead(const Invocation &invocation)
{
    return invocation.arguments == QStringList{QStringLiteral("read")};
}

bool isWrite(const Invocation &invocation, int values)
{
    return invocation.arguments.size() == values + 1 &&
           invocation.arguments[0] == QLatin1String("write");
}

QString wrongArguments(const VerbCall &call)
{
    const QString verb = QLatin1String(call.name);
    return str(S::ZirWrongArguments).arg(verb, verb + QLatin1Char(' ') + call.synopsis);
}

// A write's outcome: the result text, and on wrong contents the bytes the chip kept.
int reportWrite(const VerbCall &call, ChipSession &session, const OpResult &result)
{
    const int code = session.finish(result);
    if (code == Success)
        call.out << session.window().statusText(0) << '\n';
    if (code == ContentsWrong) {
        call.err << session.window().statusText(0) << '\n';
        for (const ByteMismatch &m : result.mismatches)
            call.err << str(S::ZirBitsNotTaken).arg(hexByte(m.expected), hexByte(m.actual)) << '\n';
    }
    return code;
}

} // namespace

int lockVerb(const VerbCall &call)
{
    const auto check = [&](const Invocation &invocation) {
        const ChipRow &chip = *invocation.chip;
        if (isRead(invocation))
            return chip.controls.avr ? QString() : str(S::ZirNoLockRead).arg(chipName(chip));
        if (!isWrite(invocation, 1))
            return wrongArguments(call);
        const QString &value = invocation.arguments[1];
        if (chip.controls.avr)
            return parseByteValue(value) ? QString()
                                         : str(S::ZirBadByte).arg("lock", value) +
                                               QLatin1Char('\n') + str(S::ZirLockLevelsMeaning);
        const bool level = value == QLatin1String("1") || value == QLatin1String("2") ||
                           value == QLatin1String("3");
        return level ? QString() : str(S::ZirBadLockLevel).arg(value);
    };
    const auto body = [&](const Invocation &invocation, ChipSession &session) {
        if (!session.open())
            return int(Failed);
        TerminalWindow &window = session.window();
        if (isRead(invocation)) {
            const int code = session.finish(ReadLockAvr(session.link(), window));
            if (code == Success)
                call.out << describeBoxes(window, kLock, S::ZirLockByte) << '\n';
            return code;
        }
        if (!invocation.chip->controls.avr) {
            window.setControlText(kLevelList, invocation.arguments[1]);
            const int code = reportWrite(call, session, WriteLock89S(session.link(), window));
            if (code == Success)
                call.out
                    << str(S::ZirLockProgrammed).arg(levelBits(invocation.arguments[1].toInt()))
                    << '\n';
            return code;
        }
        setBoxes(window, kLock, *parseByteValue(invocation.arguments[1]));
        const int code = reportWrite(call, session, WriteLockAvr(session.link(), window));
        if (code == Success)
            call.out << describeBoxes(window, kLock, S::ZirLockByte) << '\n';
        return code;
    };
    return runOnChip(call, 0, body, check);
}

int fuseVerb(const VerbCall &call)
{
    const auto check = [&](const Invocation &invocation) {
        const ChipRow &chip = *invocation.chip;
        if (!chip.controls.avr && !chip.controls.fuse8253)
            return str(S::ZirNoFuses).arg("fuse", chipName(chip));
        if (isRead(invocation))
            return QString();
        if (!isWrite(invocation, chip.controls.avr ? 2 : 1))
            return wrongArguments(call);
        quint8 byte = 0;
        for (const QString &value : invocation.arguments.mid(1)) {
            const std::optional<quint8> parsed = parseByteValue(value);
            if (!parsed)
                return str(S::ZirBadByte).arg("fuse", value);
            byte = *parsed;
        }
        // The last byte given is the high one; a 0 bit is a programmed one.
        if (chip.controls.avr && (byte & kResetDisable) == 0 && !invocation.force)
            return str(S::ZirResetDisableRefused).arg("0x" + hexByte(byte));
        return QString();
    };
    const auto body = [&](const Invocation &invocation, ChipSession &session) {
        if (!session.open())
            return int(Failed);
        TerminalWindow &window = session.window();
        const bool avr = invocation.chip->controls.avr;
        if (isRead(invocation)) {
            const int code = session.finish(avr ? ReadFuseAvr(session.link(), window)
                                                : ReadFuse8253(session.link(), window));
            if (code == Success && avr)
                call.out << describeBoxes(window, kFuseLow, S::ZirFuseLow) << '\n'
                         << describeBoxes(window, kFuseHigh, S::ZirFuseHigh) << '\n';
            else if (code == Success)
                call.out << describeBoxes(window, kUserFuses, S::ZirFuseByte) << '\n';
            return code;
        }
        const quint8 first = *parseByteValue(invocation.arguments[1]);
        if (!avr) {
            setBoxes(window, kUserFuses, first);
            return reportWrite(call, session, WriteFuse8253(session.link(), window));
        }
        setBoxes(window, kFuseLow, first);
        setBoxes(window, kFuseHigh, *parseByteValue(invocation.arguments[2]));
        return reportWrite(call, session, WriteFuseAvr(session.link(), window));
    };
    return runOnChip(call, ForceOption, body, check);
}
