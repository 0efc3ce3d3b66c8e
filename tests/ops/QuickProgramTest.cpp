#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "ops/ChipTable.h"
#include "ops/ProgramAndVerify.h"
#include "resources/StringTable.h"
#include "sim/AdapterLines.h"
#include "sim/PortFactory.h"
#include "sim/SimChip.h"
#include "sim/VirtualClock.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include <gtest/gtest.h>

// "Gravar" on zir's quick path: the AT89S51/52 a page at a time, a late CTS measured and
// measured again.
namespace {

struct QuickRun
{
    // The port as zir opens it, options and all; page mode allowed, as zir allows it once the
    // signature has named an AT89S51/52.
    QuickRun(const char *chipName, const char *options = "")
    {
        applyChipValues(*chipByCommandLineName(QLatin1String(chipName)), state);
        link.setQuick(true);
        link.OpenSerialPort(QStringLiteral("sim:%1%2").arg(chipName, options));
        SerialLines *port = link.port();
        adapter = dynamic_cast<AdapterLines *>(port);
        chip = dynamic_cast<SimChip *>(adapter ? &adapter->inner() : port);
        chip->setInstructionLog(true);
        link.allowCodePages(true);
    }

    // As zir writes: with the pass after the last write.
    OpResult program(const QByteArray &image, bool eraseFirst = true, PlacedBytes placed = {})
    {
        WriteOptions options;
        options.eraseFirst = eraseFirst;
        options.finalPass = true;
        options.placed = std::move(placed);
        return ProgramLoadedImage(link, window, vetorbyte(image.begin(), image.end()), options);
    }
    int logged(ChipOp op) const
    {
        const auto &log = chip->instructionLog();
        return int(std::count_if(log.begin(), log.end(),
                                 [op](const SimChip::Decoded &d) { return d.op == op; }));
    }

    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    Link link{state, clock, window, [this](const QString &name) { return openPort(name, clock); }};
    AdapterLines *adapter = nullptr;
    SimChip *chip = nullptr;
};

} // namespace

// Each page written whole, then every page read back after the last write; the bytes of a
// page beyond the file go as 0xFF, which leaves what the flash holds there. In both phases.
TEST(QuickProgram, writesTheAt89s51And52FlashAPageAtATime)
{
    const struct
    {
        const char *chip;
        const char *options;
    } cases[] = {{"s52", ""}, {"s52", "+reverse-phase"}, {"s51", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.chip) + c.options);
        QuickRun run(c.chip, c.options);
        const QByteArray image = randomBytes(700, 3);
        run.chip->flash().replace(700, 68, QByteArray(68, '\x3C')); // past the file, page 2
        const OpResult result = run.program(image, false);
        EXPECT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(run.chip->flash().left(700), image);
        EXPECT_EQ(run.chip->flash().mid(700, 68), QByteArray(68, '\x3C'));
        EXPECT_EQ(run.logged(ChipOp::WriteCodePage), 3);
        EXPECT_EQ(run.logged(ChipOp::ReadCodePage), 3);
        EXPECT_EQ(run.logged(ChipOp::WriteFlash), 0);
        EXPECT_EQ(run.chip->refusedPageBytes(), 0);
        // The reads come after the last write.
        const auto &log = run.chip->instructionLog();
        const auto lastWrite = std::find_if(
            log.rbegin(), log.rend(), [](const auto &d) { return d.op == ChipOp::WriteCodePage; });
        EXPECT_EQ(std::count_if(log.rbegin(), lastWrite,
                                [](const auto &d) { return d.op == ChipOp::ReadCodePage; }),
                  3);
        EXPECT_EQ(run.window.statusHistory0.mid(run.window.statusHistory0.size() - 3),
                  (QStringList{str(S::Writing), str(S::Comparing), str(S::Done)}));
    }
}

// A serial number after the image, on the page path: its bytes go by byte writes (the page
// beyond the file stays as it was), and the pass after the last write reads the pages and
// then the number, every byte of both in the result the log's CRC is made of. Alone, the
// number writes no page at all.
TEST(QuickProgram, writesPlacedBytesAfterThePagesAndReadsEveryByteBackAfterTheLastWrite)
{
    const struct
    {
        int imageBytes;
        int placedAt;
    } cases[] = {{700, 0x2C0}, {700, 0x400}, {0, 0x105}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.imageBytes);
        QuickRun run("s52");
        run.chip->flash().replace(0x2C4, 4, QByteArray(4, '\x3C'));
        const QByteArray image = randomBytes(c.imageBytes, 13);
        const PlacedBytes placed{c.placedAt, {0x12, 0x34, 0x56}};
        const OpResult result = run.program(image, false, placed);

        ASSERT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(run.chip->flash().left(c.imageBytes), image);
        EXPECT_EQ(run.chip->flash().mid(c.placedAt, 3), QByteArray::fromHex("123456"));
        EXPECT_EQ(run.chip->flash().mid(0x2C4, 4), QByteArray(4, '\x3C'));
        EXPECT_EQ(run.logged(ChipOp::WriteCodePage), (c.imageBytes + 255) / 256);
        EXPECT_EQ(run.logged(ChipOp::WriteFlash), 3);
        std::map<int, quint8> wanted;
        for (int i = 0; i < c.imageBytes; ++i)
            wanted[i] = quint8(image[i]);
        for (int i = 0; i < 3; ++i)
            wanted[c.placedAt + i] = placed.bytes[size_t(i)];
        EXPECT_EQ(result.readBack, wanted);
        // After the last write: every page, then each of the number's bytes.
        const auto &log = run.chip->instructionLog();
        const auto lastWrite = std::find_if(log.rbegin(), log.rend(), [](const auto &d) {
            return d.op == ChipOp::WriteCodePage || d.op == ChipOp::WriteFlash;
        });
        EXPECT_EQ(std::count_if(log.rbegin(), lastWrite,
                                [](const auto &d) { return d.op == ChipOp::ReadCodePage; }),
                  (c.imageBytes + 255) / 256);
        // The number's last byte is also read right after its own write.
        EXPECT_EQ(std::count_if(log.rbegin(), lastWrite,
                                [](const auto &d) { return d.op == ChipOp::ReadFlash; }),
                  1 + 3);
        ASSERT_GE(log.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const SimChip::Decoded &read = log[log.size() - 3 + size_t(i)];
            EXPECT_EQ(read.op, ChipOp::ReadFlash);
            EXPECT_EQ(read.address, c.placedAt + i);
        }
    }
}

// A chip that refuses page bytes coming faster than it writes them (its byte write time longer
// than the chip table's write delay): what a page lost is written byte by byte, and all is
// read back once more after those last writes. A byte that holds a 0 where the file has a 1
// cannot be mended without an erase: the run fails there and writes nothing more.
TEST(QuickProgram, fallsBackToByteWritesForWhatAPageLostAndFailsWhereOnlyAnEraseWouldDo)
{
    QuickRun slow("s52", "+byte-write=2500us");
    const QByteArray image = randomBytes(600, 5);
    EXPECT_EQ(slow.program(image).end, OpEnd::Succeeded);
    EXPECT_EQ(slow.chip->flash().left(600), image);
    EXPECT_GT(slow.chip->refusedPageBytes(), 0);
    EXPECT_GT(slow.logged(ChipOp::WriteFlash), 0);
    EXPECT_GE(slow.logged(ChipOp::ReadCodePage), 2 * 3);

    QuickRun cleared("s52");
    cleared.chip->flash()[0x105] = char(0x00);
    QByteArray wanted = image;
    wanted[0x105] = char(0x5A);
    const OpResult result = cleared.program(wanted, false);
    EXPECT_EQ(result.end, OpEnd::Failed);
    ASSERT_EQ(result.mismatches.size(), 1u);
    EXPECT_EQ(result.mismatches[0].address, 0x105);
    EXPECT_EQ(result.mismatches[0].expected, 0x5A);
    EXPECT_EQ(result.mismatches[0].actual, 0x00);
    EXPECT_EQ(cleared.logged(ChipOp::WriteFlash), 0);
    EXPECT_EQ(cleared.window.statusText(0), str(S::WriteFailed));
}

// The adapter's CTS lag grows after the connection measured it: the read-back that comes out
// wrong has the lag measured again and is read once more, right, without a single byte write
// or a slower clock.
TEST(QuickProgram, aReadBackThatFailsHasTheLagMeasuredAgain)
{
    constexpr qint64 ms = 1000000;
    for (const char *chip : {"s52", "atmega8"}) {
        SCOPED_TRACE(chip);
        QuickRun run(chip, "+line-call=1ms+cts-read=20us");
        run.window.onProcessEvents = [&] {
            if (run.window.statusText(0) == str(S::Comparing))
                run.adapter->setModel({1 * ms, 20000, 2 * ms});
        };
        const QByteArray image = randomBytes(300, 9);
        EXPECT_EQ(run.program(image).end, OpEnd::Succeeded);
        EXPECT_EQ(run.chip->flash().left(300), image);
        EXPECT_EQ(run.logged(ChipOp::WriteFlash), 0);
        EXPECT_EQ(run.state.timing.halfClockUs, 5);
        // The lag (2 ms) less the rising edge's own call (1 ms).
        EXPECT_GE(run.link.quickLines().settleSeconds(), 0.001);
    }
}

// The AT89S8252 gives no answer to measure at connect: it runs on the ladder until a byte
// reads back right, measures the lag from that byte and goes back to the fastest rung.
// A byte with no change of level in it (00, FF) shows no lag at all: it teaches nothing, and
// the next byte that reads back right is asked instead.
TEST(QuickProgram, aChipWithoutASignatureLearnsTheLagFromItsFirstGoodReadBack)
{
    for (const QByteArray &head : {QByteArray(), QByteArray::fromHex("0000"),
                                   QByteArray::fromHex("ff00ff")}) {
        SCOPED_TRACE(head.toHex().toStdString());
        QuickRun run("s8252", "+line-call=1ms+cts-read=20us+cts-lag=2ms");
        run.state.timing.writeDelayMs = 3;
        const QByteArray image = head + randomBytes(40, 11);
        EXPECT_EQ(run.program(image).end, OpEnd::Succeeded);
        EXPECT_EQ(run.chip->flash().left(image.size()), image);
        EXPECT_EQ(run.state.timing.halfClockUs, 5);
        EXPECT_GE(run.link.quickLines().settleSeconds(), 0.001);
        // The ladder's first rung reads it right: no byte written twice.
        EXPECT_EQ(run.logged(ChipOp::WriteFlash), image.size());
    }
}
