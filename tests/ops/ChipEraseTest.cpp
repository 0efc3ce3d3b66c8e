#include "ops/ChipErase.h"
#include "resources/StringTable.h"
#include "sim/PortFactory.h"
#include "sim/SimChip.h"
#include "tests/support/DeviceBench.h"

#include <gtest/gtest.h>

namespace {

const QStringList kButtonDisabledThenEnabled = {"BitBtn9=0", "BitBtn9=1"};

struct EraseCase
{
    int targetCode;
    int enableLength;     // Programming Enable bytes
    QByteArray signature; // empty: the check passes without asking
    QByteArray erase;
};

const EraseCase kCases[] = {
    {1, 3, {}, bytesOf({0xAC, 0x04, 0x00})},
    {2, 3, {}, bytesOf({0xAC, 0x04, 0x00})},
    {3, 4, bytesOf({0x28, 0x00, 0x00, 0x00}), bytesOf({0xAC, 0x80, 0x00, 0x00})},
    {4, 4, bytesOf({0x28, 0x00, 0x30, 0x00}), bytesOf({0xAC, 0x80, 0x00, 0x00})},
    {5, 4, bytesOf({0x28, 0x00, 0x30, 0x00}), bytesOf({0xAC, 0x80, 0x00, 0x00})},
    {6, 4, bytesOf({0x30, 0x00, 0x00, 0x00}), bytesOf({0xAC, 0x80, 0x00, 0x00})},
    {7, 4, bytesOf({0x30, 0x00, 0x00, 0x00}), bytesOf({0xAC, 0x80, 0x00, 0x00})},
};

QByteArray enableBytes(int length)
{
    QByteArray out = bytesOf({0xAC, 0x53, 0x00, 0x00});
    return out.left(length);
}

} // namespace

TEST(ChipErase, pressedSendsTheFamilysEraseAndSaysSo)
{
    for (const EraseCase &c : kCases) {
        SCOPED_TRACE(c.targetCode);
        DeviceBench b(c.targetCode);
        b.lines->ctsAnswer = ctsReplying(signatureReply(c.enableLength));

        ChipErase(b.link, b.window);

        EXPECT_EQ(hexBytes(b.lines->bytesSent()),
                  hexBytes(enableBytes(c.enableLength) + c.signature + c.erase));
        EXPECT_EQ(b.window.status[0], str(S::MemoryErased));
        EXPECT_EQ(b.window.enableHistory, kButtonDisabledThenEnabled);
        // 100 + 70 entering, 70 per signature check, 500 erasing, 70 releasing.
        EXPECT_EQ(b.clock.sleptMs(), 100 + 70 + (c.signature.isEmpty() ? 0 : 70) + 500 + 70);
        EXPECT_EQ(b.state.eraseTag, 0);
        // The lines end released: MOSI idle, SCK low.
        ASSERT_GE(b.lines->calls.size(), 2u);
        const auto &last = b.lines->calls;
        EXPECT_EQ(last[last.size() - 2].op, RecordingLines::Op::Dtr);
        EXPECT_FALSE(last[last.size() - 2].level);
        EXPECT_EQ(last.back().op, RecordingLines::Op::Rts);
        EXPECT_TRUE(last.back().level);
    }
}

TEST(ChipErase, asFirstStepOfARunSkipsProgrammingModeAndShowsNothing)
{
    for (const EraseCase &c : kCases) {
        SCOPED_TRACE(c.targetCode);
        DeviceBench b(c.targetCode);
        b.window.setStatusText(0, str(S::Erasing));
        b.lines->ctsAnswer = ctsReplying(QByteArray(3, '\0') + char(0x1E));
        b.state.eraseTag = 1;

        ChipErase(b.link, b.window);

        EXPECT_EQ(hexBytes(b.lines->bytesSent()), hexBytes(c.signature + c.erase));
        EXPECT_EQ(b.window.status[0], str(S::Erasing));
        EXPECT_EQ(b.window.enableHistory, kButtonDisabledThenEnabled);
        EXPECT_EQ(b.state.eraseTag, 0);
    }
}

TEST(ChipErase, sameInstructionForFlashAndEeprom)
{
    const int pairs[][2] = {{2, 1}, {5, 4}, {7, 6}};
    for (const auto &pair : pairs) {
        QByteArray sent[2];
        for (int i = 0; i < 2; ++i) {
            DeviceBench b(pair[i]);
            b.lines->ctsAnswer = ctsReplying(signatureReply(pair[i] <= 2 ? 3 : 4));
            ChipErase(b.link, b.window);
            sent[i] = b.lines->bytesSent();
        }
        EXPECT_EQ(hexBytes(sent[0]), hexBytes(sent[1])) << pair[0] << " vs " << pair[1];
    }
}

TEST(ChipErase, chipNotAnsweringSendsNoEraseAndLeavesTheButton)
{
    for (int tag : {0, 1}) {
        SCOPED_TRACE(tag);
        DeviceBench b(7); // CTS never asserted: every reply 0xFF
        b.state.eraseTag = tag;

        ChipErase(b.link, b.window);

        EXPECT_FALSE(b.lines->bytesSent().contains(bytesOf({0xAC, 0x80})));
        EXPECT_EQ(b.window.status[0], str(S::CommError));
        EXPECT_TRUE(b.window.enableHistory.isEmpty());
        EXPECT_EQ(b.state.eraseTag, 0);
        EXPECT_EQ(b.state.timing.halfClockUs, 5);
    }
}

TEST(ChipErase, afterAFailedRunStepAPressStillEntersProgrammingMode)
{
    DeviceBench b(7);
    b.state.eraseTag = 1;
    ChipErase(b.link, b.window); // no chip: the run's erase fails
    b.lines->calls.clear();
    b.lines->ctsAnswer = ctsReplying(signatureReply(4));

    ChipErase(b.link, b.window);

    EXPECT_TRUE(b.lines->bytesSent().startsWith(enableBytes(4)));
    EXPECT_EQ(b.window.status[0], str(S::MemoryErased));
}

TEST(ChipErase, withNoPortStopsBeforeProgrammingMode)
{
    for (int tag : {0, 1}) {
        DeviceBench b(5, false);
        b.state.eraseTag = tag;

        ChipErase(b.link, b.window);

        EXPECT_EQ(b.window.status[0], str(S::NoPort));
        EXPECT_EQ(b.clock.sleptMs(), 0);
        EXPECT_TRUE(b.window.enableHistory.isEmpty());
        EXPECT_EQ(b.state.eraseTag, 0);
    }
}

namespace {

// A link to a simulated chip, in virtual time.
struct SimBench
{
    SimBench(const char *port, int targetCode, int writeDelayMs)
    {
        state.targetCode = targetCode;
        state.timing.writeDelayMs = writeDelayMs;
        link.OpenSerialPort(QLatin1String(port));
        chip = dynamic_cast<SimChip *>(link.port());
        if (chip)
            chip->flash().fill(char(0x3C)); // a programmed chip
    }

    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    Link link{state, clock, window, [this](const QString &name) { return openPort(name, clock); }};
    SimChip *chip = nullptr;
};

struct Family
{
    const char *port;
    int flashCode;
    int writeDelayMs;
};

const Family kFamilies[] = {
    {"sim:s8252", 2, 3}, {"sim:s8253", 5, 4}, {"sim:s53", 2, 3},
    {"sim:s52", 3, 1},   {"sim:s51", 3, 1},   {"sim:atmega8", 7, 7},
};

QByteArray erased(const QByteArray &memory)
{
    return QByteArray(memory.size(), char(0xFF));
}

} // namespace

TEST(ChipErase, erasesEverySimulatedFamily)
{
    for (const Family &f : kFamilies) {
        SCOPED_TRACE(f.port);
        SimBench b(f.port, f.flashCode, f.writeDelayMs);
        ASSERT_NE(b.chip, nullptr);

        ChipErase(b.link, b.window);

        EXPECT_EQ(b.chip->flash(), erased(b.chip->flash()));
        EXPECT_EQ(b.window.status[0], str(S::MemoryErased));
    }
}

// As a programming run uses it: programming mode entered and the chip checked by the run,
// then the erase with the tag at 1, then the run writes straight on.
TEST(ChipErase, asTheFirstStepOfARunLeavesTheChipReadyToProgram)
{
    for (const Family &f : kFamilies) {
        SCOPED_TRACE(f.port);
        SimBench b(f.port, f.flashCode, f.writeDelayMs);
        ASSERT_NE(b.chip, nullptr);
        b.window.setStatusText(0, str(S::Erasing));
        b.link.EnterProgrammingMode();
        ASSERT_TRUE(b.link.ConnectTarget());
        const qint64 sleptBefore = b.clock.sleptMs();

        b.state.eraseTag = 1;
        ChipErase(b.link, b.window);

        EXPECT_EQ(b.chip->flash(), erased(b.chip->flash()));
        EXPECT_EQ(b.window.status[0], str(S::Erasing));
        EXPECT_EQ(b.state.eraseTag, 0);
        EXPECT_LT(b.clock.sleptMs() - sleptBefore, 100 + 500 + 70 + 70); // no new entry

        b.state.pageBase = 0;
        b.link.WriteTargetByte(0, 0x55);
        if (f.flashCode == 7)
            b.link.WriteTargetByte(64, 0xFF); // commits page 0 from the page buffer
        EXPECT_EQ(b.link.ReadTargetByte(0), 0x55);
        EXPECT_EQ(quint8(b.chip->flash()[0]), 0x55);
    }
}

// A chip that answers Programming Enable with 0x69 but gives no signature: on the AT89S51/52
// that is a read-locked chip, which only an erase brings back; on the others it is no answer.
TEST(ChipErase, trustsTheLockedEchoOnTheAt89s51And52Only)
{
    struct Case
    {
        int targetCode;
        bool echoes;
        bool erases;
    };
    const Case cases[] = {{3, true, true}, {3, false, false}, {5, true, false}, {7, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.targetCode);
        DeviceBench b(c.targetCode);
        if (c.echoes) {
            auto bit = std::make_shared<int>(0);
            b.lines->ctsAnswer = [bit] { return ((0x69 >> (7 - (*bit)++ % 8)) & 1) == 0; };
        }

        ChipErase(b.link, b.window);

        const QByteArray erase = bytesOf({0xAC, 0x80, 0x00, 0x00});
        EXPECT_EQ(b.lines->bytesSent().endsWith(erase), c.erases);
        EXPECT_EQ(b.window.status[0], str(c.erases ? S::MemoryErased : S::CommError));
    }
}
