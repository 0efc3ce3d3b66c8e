#include "verbs/DeviceVerbs.h"

#include "ops/ChipTable.h"
#include "ops/LockFuseBits.h"
#include "resources/StringTable.h"
#include "session/BitBoxes.h"
#include "session/ByteValue.h"
#include "session/ChipSession.h"
#include "session/ChipTexts.h"
#include "session/RunOnChip.h"

#include <QTextStream>
#include <initializer_list>

namespace {

constexpr quint8 kResetDisable = 0x80; // RSTDISBL in the ATmega8's fuse high byte
const QString kLevelList = QStringLiteral("ComboBox1");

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

// Says (-v) what the verb is about to do to each of its bytes.
void narrateBytes(ChipSession &session, std::initializer_list<Operation::Memory> memories,
                  bool write)
{
    for (const Operation::Memory memory : memories) {
        Operation operation;
        operation.memory = memory;
        operation.kind = write ? Operation::Kind::Write : Operation::Kind::Read;
        session.narrate(operation, 1);
    }
}

// After a verb's run: what -v says of its bytes, and the exit code as it was.
int narrated(ChipSession &session, int code)
{
    if (code == Success)
        session.narrated();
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
        if (const int code = session.start({}, ChipCheck::Signature))
            return code;
        TerminalWindow &window = session.window();
        narrateBytes(session, {Operation::Memory::Lock}, !isRead(invocation));
        if (isRead(invocation)) {
            const int code = narrated(session, session.finish(ReadLockAvr(session.link(), window)));
            if (code == Success)
                call.out << describeBoxes(window, kLock, S::ZirLockByte, *invocation.part) << '\n';
            return code;
        }
        if (!invocation.chip->controls.avr) {
            window.setControlText(kLevelList, invocation.arguments[1]);
            const int code =
                narrated(session, reportWrite(call, session, WriteLock89S(session.link(), window)));
            if (code == Success)
                call.out
                    << str(S::ZirLockProgrammed).arg(levelBits(invocation.arguments[1].toInt()))
                    << '\n';
            return code;
        }
        setBoxes(window, kLock, *parseByteValue(invocation.arguments[1]));
        const int code =
            narrated(session, reportWrite(call, session, WriteLockAvr(session.link(), window)));
        if (code == Success)
            call.out << describeBoxes(window, kLock, S::ZirLockByte, *invocation.part) << '\n';
        return code;
    };
    return runOnChip(call, OverrideOption, body, check);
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
        if (const int code = session.start({}, ChipCheck::Signature))
            return code;
        TerminalWindow &window = session.window();
        const bool avr = invocation.chip->controls.avr;
        if (avr)
            narrateBytes(session, {Operation::Memory::LowFuse, Operation::Memory::HighFuse},
                         !isRead(invocation));
        else
            narrateBytes(session, {Operation::Memory::Fuse}, !isRead(invocation));
        if (isRead(invocation)) {
            const int code =
                narrated(session, session.finish(avr ? ReadFuseAvr(session.link(), window)
                                                     : ReadFuse8253(session.link(), window)));
            if (code == Success && avr)
                call.out << describeBoxes(window, kFuseLow, S::ZirFuseLow, *invocation.part) << '\n'
                         << describeBoxes(window, kFuseHigh, S::ZirFuseHigh, *invocation.part)
                         << '\n';
            else if (code == Success)
                call.out << describeBoxes(window, kUserFuses, S::ZirFuseByte, *invocation.part)
                         << '\n';
            return code;
        }
        const quint8 first = *parseByteValue(invocation.arguments[1]);
        if (!avr) {
            setBoxes(window, kUserFuses, first);
            return narrated(session,
                            reportWrite(call, session, WriteFuse8253(session.link(), window)));
        }
        setBoxes(window, kFuseLow, first);
        setBoxes(window, kFuseHigh, *parseByteValue(invocation.arguments[2]));
        return narrated(session, reportWrite(call, session, WriteFuseAvr(session.link(), window)));
    };
    return runOnChip(call, ForceOption | OverrideOption, body, check);
}
