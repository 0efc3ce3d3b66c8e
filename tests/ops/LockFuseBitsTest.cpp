#include "ops/LockFuseBits.h"
#include "ops/ChipErase.h"
#include "resources/StringTable.h"
#include "sim/SimChip.h"
#include "tests/sim/SimHost.h"
#include "tests/support/DeviceBench.h"

#include <gtest/gtest.h>

namespace {

using Action = OpResult (*)(Link &, WindowSeam &);

QStringList checkedBoxes(const FakeWindow &window)
{
    QStringList names;
    for (auto it = window.checked.begin(); it != window.checked.end(); ++it)
        if (it.value())
            names << it.key();
    names.sort();
    return names;
}

void check(FakeWindow &window, const QStringList &names)
{
    for (const QString &name : names)
        window.setChecked(name, true);
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// What entering programming mode and a passing check put on the wire, and the sleeps.
QByteArray prologue(int targetCode)
{
    if (targetCode <= 2)
        return hex("AC 53 00");
    if (targetCode >= 6)
        return hex("AC 53 00 00 30 00 00 00");
    if (targetCode == 3)
        return hex("AC 53 00 00 28 00 00 00");
    return hex("AC 53 00 00 28 00 30 00");
}
int prologueMs(int targetCode)
{
    return 100 + 70 + (targetCode <= 2 ? 0 : 70);
}

struct WireCase
{
    const char *what;
    Action action;
    int targetCode;
    const char *level;   // "ComboBox1"
    QStringList before;  // boxes checked before
    const char *replies; // the chip's replies after the connection check
    const char *sent;    // the bytes sent after the connection check
    QStringList after;   // boxes checked after
    S text;
    int waitsMs; // slept between the check and the release
};

const QStringList kNoBoxes;
const QStringList kAllLocks = {"CheckBoxLock0", "CheckBoxLock1", "CheckBoxLock2",
                               "CheckBoxLock3", "CheckBoxLock4", "CheckBoxLock5"};
const QStringList kAll8253 = {"CheckBoxFuse891", "CheckBoxFuse892", "CheckBoxFuse893",
                              "CheckBoxFuse894"};

// clang-format off
const WireCase kWire[] = {
    // ATmega8 lock bits; the write is read back, after its 4.5 ms write cycle.
    {"lock write, no box", WriteLockAvr, 7, "", kNoBoxes,
     "00000000 000000FF", "AC E0 00 FF 58 00 00 00", kNoBoxes, S::LockWritten, 5},
    {"lock write, LB1 and LB2", WriteLockAvr, 6, "", {"CheckBoxLock0", "CheckBoxLock1"},
     "00000000 000000FC", "AC E0 00 FC 58 00 00 00", {"CheckBoxLock0", "CheckBoxLock1"},
     S::LockWritten, 5},
    {"lock read FF", ReadLockAvr, 7, "", kAllLocks,
     "000000FF", "58 00 00 00", kNoBoxes, S::LockRead, 0},
    {"lock read 3F", ReadLockAvr, 7, "", kAllLocks,
     "0000003F", "58 00 00 00", kNoBoxes, S::LockRead, 0},
    {"lock read C0", ReadLockAvr, 6, "", kNoBoxes,
     "000000C0", "58 00 00 00", kAllLocks, S::LockRead, 0},
    {"lock read FE", ReadLockAvr, 7, "", kNoBoxes,
     "000000FE", "58 00 00 00", {"CheckBoxLock0"}, S::LockRead, 0},
    // ATmega8 fuses: low then high, each followed by its write cycle, then both read back.
    {"fuse write, no box", WriteFuseAvr, 7, "", kNoBoxes,
     "00000000 00000000 000000FF 000000FF",
     "AC A0 00 FF AC A8 00 FF 50 00 00 00 58 08 00 00", kNoBoxes, S::FuseWritten, 10},
    {"fuse write, SPIEN and CKSEL0", WriteFuseAvr, 6, "", {"CheckboxFuse5h", "CheckboxFuse0l"},
     "00000000 00000000 000000FE 000000DF",
     "AC A0 00 FE AC A8 00 DF 50 00 00 00 58 08 00 00", {"CheckboxFuse5h", "CheckboxFuse0l"},
     S::FuseWritten, 10},
    {"fuse read E1 D9", ReadFuseAvr, 7, "", {"CheckboxFuse7h", "CheckboxFuse0l"},
     "000000E1 000000D9", "50 00 00 00 58 08 00 00",
     {"CheckboxFuse4l", "CheckboxFuse3l", "CheckboxFuse2l", "CheckboxFuse1l",
      "CheckboxFuse5h", "CheckboxFuse2h", "CheckboxFuse1h"}, S::FuseRead, 0},
    // AT89S8253 user fuses: checked is 1.
    {"8253 fuse write, FUSE1 and FUSE4", WriteFuse8253, 5, "",
     {"CheckBoxFuse891", "CheckBoxFuse894"}, "00000000 000000F9", "AC 19 00 00 21 00 00 00",
     {"CheckBoxFuse891", "CheckBoxFuse894"}, S::FuseWritten, 50},
    {"8253 fuse read 1F", ReadFuse8253, 4, "", kNoBoxes,
     "0000001F", "21 00 00 00", kAll8253, S::FuseRead, 0},
    {"8253 fuse read F0", ReadFuse8253, 5, "", kAll8253,
     "000000F0", "21 00 00 00", kNoBoxes, S::FuseRead, 0},
    // AT89S lock levels, 50 ms after each instruction, nothing read back. The AT89S8252 and
    // AT89S53 are never asked: here no chip answers at all.
    {"s52 level 1", WriteLock89S, 3, "1", kNoBoxes,
     "", "AC E0 00 00 AC E1 00 00", kNoBoxes, S::LockWritten, 100},
    {"s52 level 2", WriteLock89S, 3, "2", kNoBoxes,
     "", "AC E0 00 00 AC E1 00 00 AC E2 00 00", kNoBoxes, S::LockWritten, 150},
    {"s52 level 3", WriteLock89S, 3, "3", kNoBoxes,
     "", "AC E0 00 00 AC E1 00 00 AC E2 00 00 AC E3 00 00", kNoBoxes, S::LockWritten, 200},
    {"s8253 level 1", WriteLock89S, 5, "1", kNoBoxes, "", "AC E6 00 00", kNoBoxes, S::LockWritten, 50},
    {"s8253 level 2", WriteLock89S, 4, "2", kNoBoxes, "", "AC E5 00 00", kNoBoxes, S::LockWritten, 50},
    {"s8253 level 3", WriteLock89S, 5, "3", kNoBoxes, "", "AC E3 00 00", kNoBoxes, S::LockWritten, 50},
    {"s8252 level 1", WriteLock89S, 2, "1", kNoBoxes, "", "AC 67 00", kNoBoxes, S::LockWritten, 50},
    {"s8252 level 2", WriteLock89S, 1, "2", kNoBoxes, "", "AC 27 00", kNoBoxes, S::LockWritten, 50},
    {"s53 level 3", WriteLock89S, 2, "3", kNoBoxes, "", "AC 07 00", kNoBoxes, S::LockWritten, 50},
};
// clang-format on

} // namespace

TEST(LockFuseBits, sendsTheFamilysBytesAndSpreadsTheAnswerOverTheBoxes)
{
    for (const WireCase &c : kWire) {
        SCOPED_TRACE(c.what);
        DeviceBench b(c.targetCode);
        const int enableLength = c.targetCode <= 2 ? 3 : 4;
        b.lines->ctsAnswer = ctsReplying(
            (c.targetCode <= 2 ? QByteArray() : signatureReply(enableLength)) + hex(c.replies));
        b.window.texts[QStringLiteral("ComboBox1")] = QLatin1String(c.level);
        check(b.window, c.before);

        const OpResult result = c.action(b.link, b.window);

        EXPECT_EQ(hexBytes(b.lines->bytesSent()), hexBytes(prologue(c.targetCode) + hex(c.sent)));
        EXPECT_EQ(checkedBoxes(b.window), sorted(c.after));
        EXPECT_EQ(b.window.status[0], str(c.text));
        EXPECT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(b.clock.sleptMs(), prologueMs(c.targetCode) + c.waitsMs + 70);
    }
}

TEST(LockFuseBits, aLockLevelThatIsNoNumberOrZeroDoesNothingAtAll)
{
    for (const char *level : {"", "0", "x", "4", "-1"}) {
        SCOPED_TRACE(level);
        DeviceBench b(3);
        b.window.texts[QStringLiteral("ComboBox1")] = QLatin1String(level);

        EXPECT_EQ(WriteLock89S(b.link, b.window).end, OpEnd::Stopped);

        EXPECT_TRUE(b.lines->calls.empty());
        EXPECT_EQ(b.clock.sleptMs(), 0);
        EXPECT_TRUE(b.window.statusHistory0.isEmpty());
    }
}

namespace {

struct ActionCase
{
    const char *what;
    Action action;
};

const ActionCase kActions[] = {
    {"89S lock write", WriteLock89S},   {"AVR lock read", ReadLockAvr},
    {"AVR lock write", WriteLockAvr},   {"AVR fuse read", ReadFuseAvr},
    {"AVR fuse write", WriteFuseAvr},   {"8253 fuse read", ReadFuse8253},
    {"8253 fuse write", WriteFuse8253},
};

// The target codes each action is offered for, one family each, with the check it sends.
int targetFor(Action action)
{
    if (action == WriteLock89S)
        return 3;
    if (action == ReadFuse8253 || action == WriteFuse8253)
        return 5;
    return 7;
}

} // namespace

TEST(LockFuseBits, aChipThatDoesNotAnswerLeavesEveryBoxAsItWas)
{
    const std::pair<Action, int> cases[] = {
        {WriteLock89S, 3}, {WriteLock89S, 5}, {ReadLockAvr, 7},  {WriteLockAvr, 6},
        {ReadFuseAvr, 7},  {WriteFuseAvr, 7}, {ReadFuse8253, 5}, {WriteFuse8253, 4},
    };
    const QStringList seeded = {"CheckBoxLock2", "CheckboxFuse6h", "CheckBoxFuse893"};
    for (const auto &[action, code] : cases) {
        SCOPED_TRACE(code);
        DeviceBench b(code); // CTS never asserted: every reply 0xFF
        b.window.texts[QStringLiteral("ComboBox1")] = QStringLiteral("3");
        check(b.window, seeded);

        EXPECT_EQ(action(b.link, b.window).end, OpEnd::NoAnswer);

        EXPECT_EQ(b.window.status[0], str(S::CommError));
        EXPECT_EQ(checkedBoxes(b.window), sorted(seeded));
        // Programming Enable and five signature checks, nothing of the action's own.
        EXPECT_EQ(b.lines->bytesSent().size(), 4 + 5 * 4);
    }
}

TEST(LockFuseBits, withNoPortStopsBeforeProgrammingMode)
{
    for (const ActionCase &a : kActions) {
        SCOPED_TRACE(a.what);
        DeviceBench b(targetFor(a.action), false);
        b.window.texts[QStringLiteral("ComboBox1")] = QStringLiteral("1");

        EXPECT_EQ(a.action(b.link, b.window).end, OpEnd::Stopped);

        EXPECT_EQ(b.window.status[0], str(S::NoPort));
        EXPECT_EQ(b.clock.sleptMs(), 0);
    }
}

TEST(LockFuseBits, aFamilyWithoutTheInstructionsSendsNothing)
{
    const std::pair<Action, int> cases[] = {
        {ReadFuseAvr, 3},   {WriteLockAvr, 5}, {ReadFuse8253, 7},
        {WriteFuse8253, 2}, {WriteLock89S, 7}, {WriteLock89S, 0},
    };
    for (const auto &[action, code] : cases) {
        SCOPED_TRACE(code);
        DeviceBench b(code);
        b.window.texts[QStringLiteral("ComboBox1")] = QStringLiteral("1");

        EXPECT_EQ(action(b.link, b.window).end, OpEnd::Stopped);

        EXPECT_TRUE(b.lines->calls.empty());
        EXPECT_EQ(b.window.status[0], str(S::NotForThisChipShort));
    }
}

// Low 0x3F, high 0xD1: each byte differs from what a new ATmega8 holds (E1, D9).
const QStringList kLow3FHighD1 = {"CheckboxFuse7l", "CheckboxFuse6l", "CheckboxFuse5h",
                                  "CheckboxFuse3h", "CheckboxFuse2h", "CheckboxFuse1h"};

TEST(LockFuseBits, theAtmega8TakesBothFuseBytes)
{
    SimHost b(ChipModel::ATmega8, 7);
    check(b.window, kLow3FHighD1);

    const OpResult result = WriteFuseAvr(b.link, b.window);

    EXPECT_EQ(result.end, OpEnd::Succeeded);
    EXPECT_EQ(b.window.status[0], str(S::FuseWritten));
    EXPECT_EQ(b.chip->fuseLow(), 0x3F);
    EXPECT_EQ(b.chip->fuseHigh(), 0xD1);
    EXPECT_TRUE(b.window.boxes.empty());
}

TEST(LockFuseBits, aLockedAtmega8KeepsItsFusesAndTheWriteSaysSo)
{
    SimHost b(ChipModel::ATmega8, 7);
    b.chip->setLockBits(0xFC); // LB1 and LB2 programmed: fuses locked
    check(b.window, kLow3FHighD1);

    const OpResult result = WriteFuseAvr(b.link, b.window);

    EXPECT_EQ(result.end, OpEnd::Failed);
    EXPECT_EQ(b.window.status[0], str(S::FuseNotTakenShort));
    EXPECT_EQ(b.chip->fuseLow(), 0xE1);
    EXPECT_EQ(b.chip->fuseHigh(), 0xD9);
    ASSERT_EQ(result.mismatches.size(), 2u);
    EXPECT_EQ(result.mismatches[0].address, 0);
    EXPECT_EQ(result.mismatches[0].expected, 0x3F);
    EXPECT_EQ(result.mismatches[0].actual, 0xE1);
    EXPECT_EQ(result.mismatches[1].address, 1);
    EXPECT_EQ(result.mismatches[1].expected, 0xD1);
    EXPECT_EQ(result.mismatches[1].actual, 0xD9);
}

TEST(LockFuseBits, spienThatTheChipKeepsIsNoFailure)
{
    SimHost b(ChipModel::ATmega8, 7); // SPIEN programmed, as shipped
    // No box checked: 0xFF and 0xFF, SPIEN asked to be unprogrammed.
    const OpResult result = WriteFuseAvr(b.link, b.window);

    EXPECT_EQ(result.end, OpEnd::Succeeded);
    EXPECT_EQ(b.window.status[0], str(S::FuseWritten));
    EXPECT_EQ(b.chip->fuseLow(), 0xFF);
    EXPECT_EQ(b.chip->fuseHigh(), 0xDF);
}

TEST(LockFuseBits, anAtmega8LockWriteIsReadBack)
{
    {
        SimHost b(ChipModel::ATmega8, 7);
        check(b.window, {"CheckBoxLock0", "CheckBoxLock1", "CheckBoxLock4"});
        EXPECT_EQ(WriteLockAvr(b.link, b.window).end, OpEnd::Succeeded);
        EXPECT_EQ(b.chip->lockBits(), 0xEC);
        EXPECT_EQ(b.window.status[0], str(S::LockWritten));
    }
    {
        // Only an erase unprograms a lock bit.
        SimHost b(ChipModel::ATmega8, 7);
        b.chip->setLockBits(0xFE);
        const OpResult result = WriteLockAvr(b.link, b.window);
        EXPECT_EQ(result.end, OpEnd::Failed);
        EXPECT_EQ(b.window.status[0], str(S::LockNotTakenShort));
        EXPECT_EQ(b.chip->lockBits(), 0xFE);
        ASSERT_EQ(result.mismatches.size(), 1u);
        EXPECT_EQ(result.mismatches[0].expected, 0xFF);
        EXPECT_EQ(result.mismatches[0].actual, 0xFE);
    }
}

TEST(LockFuseBits, at89s8253UserFusesGoThereAndBack)
{
    SimHost b(ChipModel::AT89S8253, 5);
    check(b.window, {"CheckBoxFuse892", "CheckBoxFuse893"});

    EXPECT_EQ(WriteFuse8253(b.link, b.window).end, OpEnd::Succeeded);
    EXPECT_EQ(b.chip->userFuses(), 0x06);
    EXPECT_EQ(b.window.status[0], str(S::FuseWritten));

    check(b.window, {"CheckBoxFuse891", "CheckBoxFuse894"});
    b.window.setChecked(QStringLiteral("CheckBoxFuse893"), false);
    EXPECT_EQ(ReadFuse8253(b.link, b.window).end, OpEnd::Succeeded);
    EXPECT_EQ(checkedBoxes(b.window), sorted({"CheckBoxFuse892", "CheckBoxFuse893"}));
    EXPECT_EQ(b.window.status[0], str(S::FuseRead));
}

TEST(LockFuseBits, programmingRstdisblAsksFirst)
{
    SimHost b(ChipModel::ATmega8, 7);
    check(b.window, {"CheckboxFuse7h"});

    // The box's default is No.
    EXPECT_EQ(WriteFuseAvr(b.link, b.window).end, OpEnd::Stopped);

    ASSERT_EQ(b.window.boxes.size(), 1u);
    const FakeWindow::Box &box = b.window.boxes[0];
    EXPECT_EQ(box.title, str(S::TitleWarning));
    EXPECT_EQ(box.text, str(S::ResetDisableQuestion));
    EXPECT_EQ(box.icon, WindowSeam::Icon::Warning);
    EXPECT_EQ(box.buttons, WindowSeam::Yes | WindowSeam::No);
    EXPECT_EQ(box.defaultButton, WindowSeam::No);
    EXPECT_EQ(b.chip->decoded(ChipOp::Enable), 0);
    EXPECT_EQ(b.clock.sleptMs(), 0);
    EXPECT_TRUE(b.window.statusHistory0.isEmpty());
    EXPECT_EQ(b.chip->fuseHigh(), 0xD9);

    b.window.boxAnswers = {WindowSeam::Yes};
    EXPECT_EQ(WriteFuseAvr(b.link, b.window).end, OpEnd::Succeeded);
    EXPECT_EQ(b.chip->fuseHigh(), 0x5F); // RSTDISBL programmed; SPIEN stays
    EXPECT_EQ(b.window.status[0], str(S::FuseWritten));
}

TEST(LockFuseBits, aPortLostMidwaySaysSoAndLeavesTheBoxes)
{
    // 130 line calls enter programming mode, 128 check the chip, 128 per instruction, and
    // the release takes 2: 514 fails in the fuse read's release.
    const std::pair<Action, long> cases[] = {
        {ReadFuseAvr, 300},  {ReadFuseAvr, 514}, {WriteFuseAvr, 300},
        {WriteFuseAvr, 600}, {ReadLockAvr, 260}, {WriteLockAvr, 400},
    };
    const QStringList seeded = {"CheckBoxLock3", "CheckboxFuse0h", "CheckboxFuse4l"};
    for (const auto &[action, failAfter] : cases) {
        SCOPED_TRACE(failAfter);
        SimHost b(ChipModel::ATmega8, 7, failAfter);
        check(b.window, seeded);

        EXPECT_EQ(action(b.link, b.window).end, OpEnd::PortLost);

        EXPECT_EQ(b.window.status[0], str(S::PortLostShort));
        EXPECT_EQ(checkedBoxes(b.window), sorted(seeded));
    }
}

// In lock modes 3 and 4 an AT89S51/52 hides its signature; only an erase unlocks it.
TEST(LockFuseBits, aReadLockedAt89s52CanStillBeErasedAndProgrammed)
{
    for (int eraseTag : {0, 1}) {
        SCOPED_TRACE(eraseTag);
        SimHost b(ChipModel::AT89S52, 3);
        b.state.timing.writeDelayMs = 1;
        b.chip->flash().fill(char(0x3C));
        b.window.texts[QStringLiteral("ComboBox1")] = QStringLiteral("3");
        ASSERT_EQ(WriteLock89S(b.link, b.window).end, OpEnd::Succeeded);
        EXPECT_EQ(b.chip->lockBits(), 0xF8);
        b.link.EnterProgrammingMode();
        EXPECT_FALSE(b.link.ConnectTarget());

        if (eraseTag == 1) // as a programming run starts it
            b.link.EnterProgrammingMode();
        b.state.eraseTag = eraseTag;
        ChipErase(b.link, b.window);

        EXPECT_EQ(b.chip->lockBits(), 0xFF);
        EXPECT_EQ(b.chip->flash(), QByteArray(b.chip->flash().size(), char(0xFF)));
        if (eraseTag == 0) {
            EXPECT_EQ(b.window.status[0], str(S::MemoryErased));
        }

        b.link.EnterProgrammingMode();
        ASSERT_TRUE(b.link.ConnectTarget());
        const QByteArray image = bytesOf({0x02, 0x00, 0x30, 0x75, 0x81, 0x60, 0x80, 0xFE});
        for (int i = 0; i < image.size(); ++i)
            b.link.WriteTargetByte(i, quint8(image[i]));
        QByteArray readBack;
        for (int i = 0; i < image.size(); ++i)
            readBack.append(char(b.link.ReadTargetByte(i)));
        b.link.ReleaseLines();
        EXPECT_EQ(hexBytes(readBack), hexBytes(image));
    }
}
