#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "sim/VirtualClock.h"
#include "tests/support/DeviceBench.h"

#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(SpiTransfer, drivesEachBitWithFourLineCallsMsbFirst)
{
    DeviceBench b(0);
    b.link.SpiTransfer(0xA5);
    const auto &calls = b.lines->calls;
    ASSERT_EQ(calls.size(), 32u);
    const bool dtrPerBit[] = {false, true, false, true, true, false, true, false};
    for (int bit = 0; bit < 8; ++bit) {
        const RecordingLines::Call *c = &calls[size_t(bit) * 4];
        EXPECT_EQ(c[0].op, RecordingLines::Op::Dtr);
        EXPECT_EQ(c[0].level, dtrPerBit[bit]) << "bit " << bit;
        EXPECT_EQ(c[1].op, RecordingLines::Op::Rts);
        EXPECT_FALSE(c[1].level); // SCK high first
        EXPECT_EQ(c[2].op, RecordingLines::Op::Cts);
        EXPECT_EQ(c[3].op, RecordingLines::Op::Rts);
        EXPECT_TRUE(c[3].level); // and back low
    }
}

TEST(SpiTransfer, receivesInvertedCtsMsbFirst)
{
    struct Case
    {
        std::function<bool()> cts;
        quint8 expected;
    };
    const Case cases[] = {
        {[] { return false; }, 0xFF}, // nobody drives MISO
        {[] { return true; }, 0x00},  // stuck asserted
        {ctsReplying(bytesOf({0x1E})), 0x1E},
        {ctsReplying(bytesOf({0x81})), 0x81},
    };
    for (const Case &c : cases) {
        DeviceBench b(0);
        b.lines->ctsAnswer = c.cts;
        EXPECT_EQ(b.link.SpiTransfer(0x00), c.expected);
    }
}

TEST(SpiTransfer, waitsTheHalfClockOnBothEdges)
{
    for (int half : {5, 205}) {
        DeviceBench b(0);
        b.state.timing.halfClockUs = half;
        const qint64 start = b.clock.nowNs();
        b.link.SpiTransfer(0x55);
        const qint64 elapsedUs = (b.clock.nowNs() - start) / 1000;
        EXPECT_GE(elapsedUs, 16 * half);
        EXPECT_LE(elapsedUs, 16 * (half + 2)); // virtual time: one step per counter read
    }
}

TEST(SlowDown, climbsTheLadderAndAddsThreeMillisecondsEveryCall)
{
    struct Case
    {
        int from, to;
        bool more;
    };
    const Case cases[] = {{5, 7, true},      {7, 25, true},        {25, 205, true},
                          {205, 2005, true}, {2005, 20000, false}, {20000, 20000, false},
                          {13, 13, true}};
    for (const Case &c : cases) {
        DeviceBench b(0);
        b.state.timing.halfClockUs = c.from;
        b.state.timing.writeDelayMs = 4;
        EXPECT_EQ(b.link.SlowDown(), c.more) << c.from;
        EXPECT_EQ(b.state.timing.halfClockUs, c.to);
        EXPECT_EQ(b.state.timing.writeDelayMs, 7);
        EXPECT_EQ(b.window.eventsProcessed, 1);
        EXPECT_TRUE(b.lines->calls.empty());
    }
}

TEST(ReleaseLines, clearsDtrSetsRtsAndWaits70ms)
{
    DeviceBench b(0);
    b.link.ReleaseLines();
    ASSERT_EQ(b.lines->calls.size(), 2u);
    EXPECT_EQ(b.lines->calls[0].op, RecordingLines::Op::Dtr);
    EXPECT_FALSE(b.lines->calls[0].level);
    EXPECT_EQ(b.lines->calls[1].op, RecordingLines::Op::Rts);
    EXPECT_TRUE(b.lines->calls[1].level);
    EXPECT_EQ(b.clock.sleptMs(), 70);
}

TEST(EnterProgrammingMode, idlesTheLinesAndSendsProgrammingEnable)
{
    const QByteArray three = bytesOf({0xAC, 0x53, 0x00});
    const QByteArray four = bytesOf({0xAC, 0x53, 0x00, 0x00});
    const QByteArray expected[] = {three, three, three, four, four, four, four, four};
    for (int code = 0; code <= 7; ++code) {
        DeviceBench b(code);
        b.link.EnterProgrammingMode();
        EXPECT_EQ(hexBytes(b.lines->bytesSent()), hexBytes(expected[code])) << "code " << code;
        EXPECT_EQ(b.lines->calls[0].op, RecordingLines::Op::Dtr);
        EXPECT_FALSE(b.lines->calls[0].level);
        EXPECT_EQ(b.lines->calls[1].op, RecordingLines::Op::Rts);
        EXPECT_TRUE(b.lines->calls[1].level);
        EXPECT_EQ(b.clock.sleptMs(), 170);
    }
}

TEST(CheckSignature, sendsTheChipsInstructionAndComparesTheLastReply)
{
    struct Case
    {
        int code;
        QByteArray sent;
    };
    const Case cases[] = {
        {0, bytesOf({0x28, 0x00})},
        {3, bytesOf({0x28, 0x00, 0x00, 0x00})},
        {4, bytesOf({0x28, 0x00, 0x30, 0x00})},
        {5, bytesOf({0x28, 0x00, 0x30, 0x00})},
        {6, bytesOf({0x30, 0x00, 0x00, 0x00})},
        {7, bytesOf({0x30, 0x00, 0x00, 0x00})},
    };
    for (const Case &c : cases) {
        QByteArray reply(c.sent.size(), char(0xFF));
        reply[reply.size() - 1] = char(0x1E);
        DeviceBench good(c.code);
        good.lines->ctsAnswer = ctsReplying(reply);
        EXPECT_TRUE(good.link.CheckSignature()) << "code " << c.code;
        EXPECT_EQ(hexBytes(good.lines->bytesSent()), hexBytes(c.sent)) << "code " << c.code;
        EXPECT_EQ(good.clock.sleptMs(), 70);

        // 0x1E one byte early is not an answer.
        QByteArray early(c.sent.size(), char(0xFF));
        early[reply.size() - 2] = char(0x1E);
        DeviceBench bad(c.code);
        bad.lines->ctsAnswer = ctsReplying(early);
        EXPECT_FALSE(bad.link.CheckSignature()) << "code " << c.code;
    }
    for (int code : {1, 2}) {
        DeviceBench b(code);
        EXPECT_TRUE(b.link.CheckSignature());
        EXPECT_TRUE(b.lines->calls.empty());
        EXPECT_EQ(b.clock.sleptMs(), 0);
    }
}

namespace {

// Answers the signature check correctly only once the half-clock has reached `fromUs`,
// and records the half-clock of every check.
struct LadderChip
{
    ProgrammingState *state;
    int fromUs;
    std::vector<int> checkedAt;
    int bit = 0;

    bool cts()
    {
        const int index = bit++ % 32; // one four-byte signature check per 32 bits
        if (index == 0)
            checkedAt.push_back(state->timing.halfClockUs);
        if (state->timing.halfClockUs < fromUs || index < 24)
            return false; // reads as 1
        return !((0x1E >> (31 - index)) & 1);
    }
};

} // namespace

TEST(ConnectTarget, slowsDownUntilTheChipAnswers)
{
    struct Case
    {
        int startUs;
        int answersFromUs; // 0: never
        std::vector<int> checks;
        bool ok;
        int endUs;
        int addedMs;
    };
    const Case cases[] = {
        {5, 25, {5, 7, 25}, true, 25, 6},
        {5, 5, {5}, true, 5, 0},
        {5, 0, {5, 7, 25, 205, 2005}, false, 5, 15},
        {2005, 0, {2005}, false, 5, 3},
        {20000, 0, {20000}, false, 5, 3},
    };
    for (const Case &c : cases) {
        DeviceBench b(7);
        b.state.timing.halfClockUs = c.startUs;
        b.state.timing.writeDelayMs = 7;
        LadderChip chip{&b.state, c.answersFromUs ? c.answersFromUs : 1 << 30, {}};
        b.lines->ctsAnswer = [&chip] { return chip.cts(); };
        EXPECT_EQ(b.link.ConnectTarget(), c.ok) << c.startUs;
        EXPECT_EQ(chip.checkedAt, c.checks) << c.startUs;
        EXPECT_EQ(b.state.timing.halfClockUs, c.endUs);
        EXPECT_EQ(b.state.timing.writeDelayMs, 7 + c.addedMs);
        EXPECT_EQ(b.window.status[0], c.ok ? QString() : str(S::CommError));
        if (!c.ok) { // released: the last two calls idle the lines
            const auto &calls = b.lines->calls;
            EXPECT_EQ(calls[calls.size() - 2].op, RecordingLines::Op::Dtr);
            EXPECT_FALSE(calls[calls.size() - 2].level);
            EXPECT_TRUE(calls.back().level);
        }
    }
}

TEST(ConnectTarget, passesAt89s8252AndAt89s53WithoutAskingTheChip)
{
    for (int code : {1, 2}) {
        DeviceBench b(code);
        b.state.timing.writeDelayMs = 3;
        EXPECT_TRUE(b.link.ConnectTarget());
        EXPECT_TRUE(b.lines->calls.empty());
        EXPECT_EQ(b.state.timing.halfClockUs, 5);
        EXPECT_EQ(b.state.timing.writeDelayMs, 3);
    }
}

TEST(TargetBytes, readAndWriteInstructionsPerTargetCode)
{
    struct Case
    {
        int code;
        bool write;
        int address;
        QByteArray sent;
        int waitMs;
    };
    const Case cases[] = {
        {2, false, 0x2FFF, bytesOf({0x7D, 0xFF, 0x00}), 0},
        {2, true, 0x2FFF, bytesOf({0x7E, 0xFF, 0x5A}), 3},
        {2, false, 0x1FFF, bytesOf({0xF9, 0xFF, 0x00}), 0},
        {2, false, 0x0123, bytesOf({0x09, 0x23, 0x00}), 0},
        {1, false, 0x7FF, bytesOf({0x3D, 0xFF, 0x00}), 0},
        {1, true, 0x7FF, bytesOf({0x3E, 0xFF, 0x5A}), 3},
        {3, true, 0x0FFF, bytesOf({0x40, 0x0F, 0xFF, 0x5A}), 3},
        {3, false, 0x1ABC, bytesOf({0x20, 0x1A, 0xBC, 0x00}), 0},
        {5, false, 0x2FFF, bytesOf({0x20, 0x2F, 0xFF, 0x00}), 0},
        {5, true, 0x2FFF, bytesOf({0x40, 0x2F, 0xFF, 0x5A}), 3},
        {4, true, 0x400, bytesOf({0xC0, 0x04, 0x00, 0x5A}), 3},
        {4, false, 0x7FF, bytesOf({0xA0, 0x07, 0xFF, 0x00}), 0},
        {6, true, 0x100, bytesOf({0xC0, 0x01, 0x00, 0x5A}), 12},
        {6, false, 0x1FF, bytesOf({0xA0, 0x01, 0xFF, 0x00}), 0},
        {7, false, 0x40, bytesOf({0x20, 0x00, 0x20, 0x00}), 0},
        {7, false, 0x41, bytesOf({0x28, 0x00, 0x20, 0x00}), 0},
        {7, false, 0x1FFF, bytesOf({0x28, 0x0F, 0xFF, 0x00}), 0},
        {0, false, 0x10, QByteArray(), 0},
        {0, true, 0x10, QByteArray(), 0},
    };
    for (const Case &c : cases) {
        DeviceBench b(c.code);
        b.state.timing.writeDelayMs = 3;
        b.state.timing.megaEepromWriteDelayMs = 12;
        b.lines->ctsAnswer = ctsReplying(QByteArray(c.sent.size() - 1, char(0xFF)) + char(0xC3));
        const qint64 start = b.clock.nowNs();
        if (c.write) {
            b.link.WriteTargetByte(c.address, 0x5A);
        } else {
            const quint8 read = b.link.ReadTargetByte(c.address);
            EXPECT_EQ(read, c.sent.isEmpty() ? 0 : 0xC3) << "code " << c.code;
        }
        EXPECT_EQ(hexBytes(b.lines->bytesSent()), hexBytes(c.sent))
            << "code " << c.code << " address " << c.address;
        const qint64 elapsedMs = (b.clock.nowNs() - start) / 1000000;
        EXPECT_EQ(elapsedMs, c.waitMs) << "code " << c.code << " address " << c.address;
    }
}

TEST(TargetBytes, megaEepromWaitIsNotLengthenedBySlowDown)
{
    DeviceBench b(6);
    b.state.timing.writeDelayMs = 7;
    b.state.timing.megaEepromWriteDelayMs = 12;
    b.link.SlowDown();
    const qint64 start = b.clock.nowNs();
    b.link.WriteTargetByte(0x100, 0x5A);
    EXPECT_EQ((b.clock.nowNs() - start) / 1000000, 12);
}

TEST(PageBuffer, fillsAPageThenWritesItWhenTheNextPageStarts)
{
    DeviceBench b(7);
    b.state.timing.writeDelayMs = 7;
    const qint64 start = b.clock.nowNs();
    for (int address = 0; address < 64; ++address)
        b.link.WriteTargetByte(address, quint8(address));
    // Only the bit clock: at most 16 half-clocks (plus a step per counter read) per byte.
    EXPECT_LE(b.clock.nowNs() - start, 64 * 4 * 16 * 7 * 1000) << "no wait while filling";
    const QByteArray loads = b.lines->bytesSent();
    ASSERT_EQ(loads.size(), 64 * 4);
    EXPECT_EQ(hexBytes(loads.mid(0, 4)), "40 00 00 00");
    EXPECT_EQ(hexBytes(loads.mid(4, 4)), "48 00 00 01");
    EXPECT_EQ(hexBytes(loads.mid(63 * 4, 4)), "48 00 1F 3F");
    EXPECT_EQ(b.state.pageBase, 0);

    b.lines->calls.clear();
    const qint64 before = b.clock.nowNs();
    b.link.WriteTargetByte(64, 0x77);
    EXPECT_EQ(hexBytes(b.lines->bytesSent()), "4C 00 00 00 40 00 00 77");
    EXPECT_EQ((b.clock.nowNs() - before) / 1000000, 7);
    EXPECT_EQ(b.state.pageBase, 0x020);
}

TEST(PageBuffer, writesThePageOfTheCurrentBaseNotTheNewOne)
{
    DeviceBench b(7);
    b.state.pageBase = 0xFE0;
    b.link.WriteTargetByte(0, 0xAB);
    EXPECT_EQ(hexBytes(b.lines->bytesSent()), "4C 0F E0 00 40 00 00 AB");
    EXPECT_EQ(b.state.pageBase, 0);

    // Another memory leaves the page base alone.
    DeviceBench other(6);
    other.state.pageBase = 0x040;
    other.link.WriteTargetByte(0x10, 1);
    other.link.ReadTargetByte(0x10);
    EXPECT_EQ(other.state.pageBase, 0x040);
}

TEST(OpenSerialPort, failureReleasesTheOldPortAndKeepsPanelTwo)
{
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    bool oldReleased = false;
    struct Tracked : RecordingLines
    {
        bool *released;
        ~Tracked() override { *released = true; }
    };
    Link link(state, clock, window, [&](const QString &name) -> std::unique_ptr<SerialLines> {
        if (name != QLatin1String("good"))
            return nullptr;
        auto lines = std::make_unique<Tracked>();
        lines->released = &oldReleased;
        return lines;
    });
    ASSERT_TRUE(link.OpenSerialPort(QStringLiteral("good")));
    EXPECT_EQ(window.status[2], "good");
    EXPECT_TRUE(window.boxes.empty());

    EXPECT_FALSE(link.OpenSerialPort(QStringLiteral("bad")));
    EXPECT_TRUE(oldReleased);
    EXPECT_FALSE(link.hasPort());
    EXPECT_EQ(window.status[2], "good");
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "Pelko Atmel");
    EXPECT_EQ(window.boxes[0].text, QString::fromUtf8("Não foi possível abrir a porta serial. "
                                                      "Escolha uma outra no menu \"Porta\""));
    EXPECT_EQ(window.boxes[0].icon, WindowSeam::Icon::Critical);
    EXPECT_EQ(window.boxes[0].buttons, int(WindowSeam::Ok));
}

TEST(OpenSerialPort, aPortRefusedForItsGroupSaysWhichGroupToJoin)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens every device";
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("ttyFake"));
    QFile(port).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::setPermissions(port, QFile::ReadGroup | QFile::WriteGroup));
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    Link link(state, clock, window, [](const QString &) { return nullptr; });
    link.OpenSerialPort(port);
    ASSERT_EQ(window.boxes.size(), 1u);
    const QString group = QString::fromLocal8Bit(getgrgid(getegid())->gr_name);
    EXPECT_EQ(window.boxes[0].text,
              str(S::PortOpenFailed) + QStringLiteral("\n\n") + str(S::PortGroupHint).arg(group));
}

TEST(NoPort, theLinkDrivesNothingAndWaitsForNothing)
{
    ProgrammingState state;
    state.targetCode = 7;
    VirtualClock clock;
    FakeWindow window;
    Link link(state, clock, window, [](const QString &) { return nullptr; });
    link.OpenSerialPort(QStringLiteral("x"));
    ASSERT_FALSE(link.hasPort());
    EXPECT_EQ(link.SpiTransfer(0x00), 0xFF);
    link.EnterProgrammingMode();
    link.ReleaseLines();
    EXPECT_EQ(clock.sleptMs(), 0);
    EXPECT_EQ(clock.nowNs(), 0);
}

TEST(ConnectTarget, withNoChipModelChosenClimbsTheLadderOnTheShortCheck)
{
    DeviceBench b(0); // nothing answers
    b.state.timing.writeDelayMs = 0;
    EXPECT_FALSE(b.link.ConnectTarget());
    const QByteArray check = bytesOf({0x28, 0x00});
    EXPECT_EQ(hexBytes(b.lines->bytesSent()), hexBytes(check.repeated(5)));
    EXPECT_EQ(b.window.status[0], str(S::CommError));
    EXPECT_EQ(b.state.timing.halfClockUs, 5);
    EXPECT_EQ(b.state.timing.writeDelayMs, 15);

    DeviceBench answering(0);
    answering.lines->ctsAnswer = ctsReplying(bytesOf({0xFF, 0x1E}));
    EXPECT_TRUE(answering.link.ConnectTarget());
}
