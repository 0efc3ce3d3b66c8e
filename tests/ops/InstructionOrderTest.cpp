#include "RunBench.h"
#include "ops/ProgramAndVerify.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

// What a programming run sends, in the order the chip takes it in.

namespace {

constexpr quint8 kNormal = 0, kDiferencial = 1, kRapida = 2;
// Released lines (70 ms) and programming mode entered again (100 ms) before Programming Enable.
constexpr qint64 kReentryPauseNs = 170'000'000;

using Log = std::vector<SimChip::Decoded>;

OpResult program(RunBench &b, const QByteArray &image)
{
    b.chip().setInstructionLog(true);
    b.state().pendingFile = b.writeFile(QStringLiteral("image.bin"), image);
    return ProgramAndVerify(b.host.link, b.window());
}

bool is(const SimChip::Decoded &d, ChipOp op, int address)
{
    return d.op == op && d.address == address;
}

size_t lastOf(const Log &log, ChipOp op)
{
    for (size_t k = log.size(); k-- > 0;)
        if (log[k].op == op)
            return k;
    return log.size();
}

} // namespace

// Between the write pass and the verify pass the lines are released and programming mode is
// entered again; the chip takes Programming Enable before the first read.
TEST(Atmega8FlashRun, theVerifyPassStartsWithProgrammingEnable)
{
    const std::pair<int, quint8> cases[] = {{3, kNormal}, {100, kNormal}, {100, kRapida}};
    for (const auto &[length, mode] : cases) {
        SCOPED_TRACE(::testing::Message() << length << " bytes, mode " << int(mode));
        RunBench b("atmega8", false, mode);

        ASSERT_EQ(program(b, patternBytes(length)).end, OpEnd::Succeeded);

        const Log &log = b.chip().instructionLog();
        const size_t lastPage = lastOf(log, ChipOp::WritePage);
        ASSERT_LT(lastPage + 3, log.size());
        EXPECT_EQ(log[lastPage + 1].op, ChipOp::LoadPage); // the byte that committed the page
        EXPECT_EQ(log[lastPage + 2].op, ChipOp::Enable);
        EXPECT_GE(log[lastPage + 2].startNs - log[lastPage + 1].endNs, kReentryPauseNs);
        EXPECT_TRUE(is(log[lastPage + 3], ChipOp::ReadFlash, 0));
    }
}

// Every byte of the image goes into the page buffer at its place; an odd length adds 0xFF as
// the high byte of the last word before the page is committed. (The chip empties its buffer
// after a page write, so the flash alone would not show a missing 0xFF.)
TEST(Atmega8FlashRun, loadsEachPageAndFillsTheLastWordOfAnOddImage)
{
    for (int length : {3, 64, 100, 101, 129}) {
        SCOPED_TRACE(length);
        RunBench b("atmega8");
        const QByteArray image = patternBytes(length);

        ASSERT_EQ(program(b, image).end, OpEnd::Succeeded);

        QList<QPair<int, int>> expected; // (byte in page, value), a page write as (-1, page)
        for (int i = 0; i < length; ++i) {
            if (i > 0 && i % 64 == 0)
                expected.append({-1, i / 64 - 1});
            expected.append({i % 64, quint8(image[i])});
        }
        if (length % 2)
            expected.append({length % 64, 0xFF});
        expected.append({-1, (length - 1) / 64});
        expected.append({0, quint8(image[0])}); // into another page, never written

        QList<QPair<int, int>> seen;
        for (const SimChip::Decoded &d : b.chip().instructionLog()) {
            if (d.op == ChipOp::LoadPage)
                seen.append({d.address, d.lastByte});
            else if (d.op == ChipOp::WritePage)
                seen.append({-1, d.address / 32}); // a word address
        }
        EXPECT_EQ(seen, expected);
    }
}

// Before each slower try of a byte that read back wrong, the lines are released and
// programming mode entered again: a pause, Programming Enable, then the write once more.
TEST(RetryLadder, eachSlowerTryStartsWithProgrammingModeEnteredAgain)
{
    for (quint8 mode : {kNormal, kDiferencial, kRapida}) {
        SCOPED_TRACE(int(mode));
        RunBench b("s8252", false, mode);
        b.memory().fill('\xFF');
        constexpr int kStuck = 5;
        b.chip().setStuckCell(SimChip::Memory::Flash, kStuck);

        ASSERT_EQ(program(b, patternBytes(20)).end, OpEnd::Failed);

        const Log &log = b.chip().instructionLog();
        std::vector<size_t> readBacks;
        for (size_t k = 1; k < log.size(); ++k)
            if (is(log[k], ChipOp::ReadFlash, kStuck) && is(log[k - 1], ChipOp::WriteFlash, kStuck))
                readBacks.push_back(k);
        ASSERT_EQ(readBacks.size(), 5u); // at 5, 7, 25, 205 and 2005 us
        for (size_t r = 0; r + 1 < readBacks.size(); ++r) {
            SCOPED_TRACE(r);
            const size_t k = readBacks[r];
            ASSERT_LT(k + 2, log.size());
            EXPECT_EQ(log[k + 1].op, ChipOp::Enable);
            EXPECT_GE(log[k + 1].startNs - log[k].endNs, kReentryPauseNs);
            EXPECT_TRUE(is(log[k + 2], ChipOp::WriteFlash, kStuck));
        }
        EXPECT_EQ(readBacks.back() + 1, log.size()); // the run gave up there
    }
}

// In Diferencial a byte that already holds its value is not a write: the last-write-ok flag
// keeps what the last real write left. On the last rung one more try is due only after a good
// write.
TEST(RetryLadder, diferencialBytesThatAlreadyMatchEarnNoExtraTryOnTheLastRung)
{
    struct Case
    {
        const char *name;
        int differsBefore; // an earlier byte that needs writing, or -1
        int tries;         // writes of the stuck byte
    };
    const Case cases[] = {
        {"every byte before it matches", -1, 1},
        {"one byte before it written, the rest match", 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunBench b("s8252", false, kDiferencial);
        constexpr int kStuck = 10;
        const QByteArray image = patternBytes(20);
        b.memory().replace(0, image.size(), image);
        b.memory()[kStuck] = '\xFF';
        if (c.differsBefore >= 0)
            b.memory()[c.differsBefore] = '\xFF';
        b.chip().setStuckCell(SimChip::Memory::Flash, kStuck);
        b.state().timing.halfClockUs = 2005;

        EXPECT_EQ(program(b, image).end, OpEnd::Failed);

        int tries = 0;
        for (const SimChip::Decoded &d : b.chip().instructionLog())
            tries += is(d, ChipOp::WriteFlash, kStuck);
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(b.window().status[0], str(S::WriteFailed));
    }
}
