#include "ops/ProgramAndVerify.h"
#include "RunBench.h"
#include "resources/StringTable.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

constexpr quint8 kNormal = 0, kDiferencial = 1, kRapida = 2;

OpResult program(RunBench &b, const QByteArray &image, const QString &name = "image.bin")
{
    b.state().pendingFile = b.writeFile(name, image);
    return ProgramAndVerify(b.host.link, b.window());
}

struct MemoryCase
{
    const char *chip;
    bool eeprom;
};

const MemoryCase kMemories[] = {
    {"s8252", false}, {"s8252", true}, {"s8253", false},   {"s8253", true},   {"s53", false},
    {"s52", false},   {"s51", false},  {"atmega8", false}, {"atmega8", true},
};

// Each half-clock delay the retries moved to, in order: SlowDown processes events.
struct LadderProbe
{
    explicit LadderProbe(RunBench &b) : bench(b)
    {
        b.window().onProcessEvents = [this] {
            const int half = bench.state().timing.halfClockUs;
            if (rungs.isEmpty() || rungs.back() != half)
                rungs.push_back(half);
        };
    }
    RunBench &bench;
    QList<int> rungs;
};

} // namespace

// Every memory of every chip, filled to its last byte: the flash of the chips that cannot
// overwrite a byte (AT89S51/52/8253, ATmega8) holds zeros first, so a skipped erase fails.
TEST(ProgramAndVerify, aFullMemoryIsWrittenAndReadsBackOnEveryChip)
{
    for (const MemoryCase &c : kMemories) {
        SCOPED_TRACE(std::string(c.chip) + (c.eeprom ? " eeprom" : " flash"));
        RunBench b(c.chip, c.eeprom);
        b.memory().fill('\0');
        const QByteArray image = patternBytes(b.capacity());

        const OpResult result = program(b, image);

        EXPECT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(b.window().status[0], str(S::Done));
        EXPECT_EQ(b.memory(), image);
        EXPECT_TRUE(b.state().pendingFile.isEmpty());
        const QString last = QStringLiteral("%1 de %1 bytes").arg(image.size());
        EXPECT_EQ(b.window().status[1], last);
        EXPECT_EQ(b.window().gaugeMax, image.size() - 1);
        EXPECT_EQ(b.window().gaugePosition, image.size() - 1);
    }
}

TEST(ProgramAndVerify, oneByteMoreThanTheMemoryGetsTheBoxAndLeavesTheChipAlone)
{
    for (const MemoryCase &c : kMemories) {
        SCOPED_TRACE(std::string(c.chip) + (c.eeprom ? " eeprom" : " flash"));
        RunBench b(c.chip, c.eeprom);
        const QByteArray before = b.memory();

        const OpResult result = program(b, patternBytes(b.capacity() + 1));

        EXPECT_EQ(result.end, OpEnd::Stopped);
        ASSERT_EQ(b.window().boxes.size(), 1u);
        EXPECT_EQ(b.window().boxes[0].title, str(S::TitleError));
        EXPECT_EQ(b.window().boxes[0].text, str(c.eeprom ? S::EepromTooSmall : S::FlashTooSmall));
        EXPECT_EQ(b.window().boxes[0].icon, WindowSeam::Icon::Critical);
        EXPECT_EQ(b.chip().decoded(ChipOp::Enable), 0);
        EXPECT_EQ(b.memory(), before);
        EXPECT_TRUE(b.state().pendingFile.isEmpty());
        EXPECT_EQ(b.window().status[0], QString());
    }
}

// The run's own erase must reach the chip: a click of "Apagar" would be refused while the
// run holds the window.
TEST(ProgramAndVerify, theFlashIsErasedFirstWhereTheChipNeedsIt)
{
    const std::pair<const char *, int> cases[] = {{"s52", 1},     {"s51", 1},   {"s8253", 1},
                                                  {"atmega8", 1}, {"s8252", 0}, {"s53", 0}};
    for (const auto &[chip, erases] : cases) {
        SCOPED_TRACE(chip);
        RunBench b(chip);
        b.memory().fill('\0');
        const QByteArray image = patternBytes(16);

        program(b, image);

        EXPECT_EQ(b.chip().decoded(ChipOp::ChipErase), erases);
        const QByteArray rest = b.memory().mid(16);
        EXPECT_EQ(rest, QByteArray(rest.size(), erases ? '\xFF' : '\0'));
        EXPECT_EQ(b.state().eraseTag, 0);
        EXPECT_EQ(b.window().statusHistory0.contains(str(S::Erasing)), erases == 1);
    }
}

// In lock modes 3 and 4 an AT89S51/52 hides its signature; the run's erase unlocks it.
TEST(ProgramAndVerify, aReadLockedAt89s52IsErasedAndProgrammed)
{
    RunBench b("s52");
    b.chip().setLockBits(0xF8);
    const QByteArray image = patternBytes(64);

    EXPECT_EQ(program(b, image).end, OpEnd::Succeeded);

    EXPECT_EQ(b.memory().left(64), image);
    EXPECT_EQ(b.chip().decoded(ChipOp::ChipErase), 1);
}

// The ATmega8 flash: bytes go to the page buffer; the odd length gets 0xFF as the high byte of
// its last word, and a byte sent to another page commits the page in progress.
TEST(ProgramAndVerify, atmega8FlashCommitsItsLastPageAndVerifiesInASecondPass)
{
    struct Case
    {
        int length;
        quint8 mode;
        int pagesWritten;
        int reads;
    };
    const Case cases[] = {{3, kNormal, 1, 3},
                          {100, kNormal, 2, 100},
                          {100, kRapida, 2, 15},
                          {64, kNormal, 1, 64},
                          {8192, kRapida, 128, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        RunBench b("atmega8", false, c.mode);
        const QByteArray image = patternBytes(c.length);

        EXPECT_EQ(program(b, image).end, OpEnd::Succeeded);

        EXPECT_EQ(b.chip().decoded(ChipOp::WritePage), c.pagesWritten);
        EXPECT_EQ(b.chip().decoded(ChipOp::ReadFlash), c.reads);
        EXPECT_EQ(b.memory().left(c.length), image);
        const int end = (c.length + 1) / 2 * 2;
        if (c.length % 2) {
            EXPECT_EQ(quint8(b.memory()[c.length]), 0xFF);
        }
        // Nothing beyond the last word: the byte that committed the page never reaches flash.
        EXPECT_EQ(b.memory().mid(end), QByteArray(8192 - end, '\xFF'));
        const QStringList passes = {str(S::Erasing), str(S::Writing), str(S::Comparing)};
        EXPECT_EQ(b.window().statusHistory0.mid(2, 3), passes);
    }
}

TEST(ProgramAndVerify, atmega8VerifyStopsAtTheFirstDifference)
{
    RunBench b("atmega8");
    b.chip().setStuckCell(SimChip::Memory::Flash, 10);
    const QByteArray image = patternBytes(40);
    b.state().timing.halfClockUs = 25;

    const OpResult result = program(b, image);

    EXPECT_EQ(result.end, OpEnd::Failed);
    EXPECT_EQ(b.window().status[0], str(S::WriteFailed));
    EXPECT_EQ(b.chip().decoded(ChipOp::ReadFlash), 11);
    ASSERT_EQ(result.mismatches.size(), 1u);
    EXPECT_EQ(result.mismatches[0].address, 10);
    EXPECT_EQ(result.mismatches[0].expected, quint8(image[10]));
    EXPECT_EQ(result.mismatches[0].actual, 0xFF);
    EXPECT_EQ(b.state().timing.halfClockUs, 5);
    EXPECT_TRUE(b.state().pendingFile.isEmpty());
}

// Rápida: fifteen read-backs, the failed one included, then "Gravando" and writes only. The
// fifteenth read-back fails here, so its retry writes the byte once more unread.
TEST(ProgramAndVerify, rapidaReadsBackFifteenTimesRetriesIncluded)
{
    RunBench b("s8252", false, kRapida);
    b.chip().setStuckCell(SimChip::Memory::Flash, 14);
    const QByteArray image = patternBytes(40);

    EXPECT_EQ(program(b, image).end, OpEnd::Succeeded);

    EXPECT_EQ(b.chip().decoded(ChipOp::ReadFlash), 15);
    EXPECT_EQ(b.chip().decoded(ChipOp::WriteFlash), 41);
    EXPECT_EQ(b.memory().left(14), image.left(14));
    EXPECT_EQ(b.memory().mid(15, 25), image.mid(15));
    const QStringList tail = b.window().statusHistory0.mid(
        b.window().statusHistory0.indexOf(str(S::WritingAndVerifying)));
    // 14 bytes verified, byte 14 written once more without a read-back, 25 more bytes.
    EXPECT_EQ(tail.count(str(S::Writing)), 40 - 14);
    EXPECT_EQ(b.state().timing.halfClockUs, 7);
}

TEST(ProgramAndVerify, diferencialWritesOnlyWhatDiffers)
{
    for (const MemoryCase c :
         {MemoryCase{"s8252", false}, MemoryCase{"s8252", true}, MemoryCase{"s53", false}}) {
        SCOPED_TRACE(std::string(c.chip) + (c.eeprom ? " eeprom" : " flash"));
        RunBench b(c.chip, c.eeprom, kDiferencial);
        const QByteArray image = patternBytes(300);
        b.memory().replace(0, 300, image);
        b.memory()[7] = '\x00';
        b.memory()[200] = '\x55';
        const ChipOp write = c.eeprom ? ChipOp::WriteEeprom : ChipOp::WriteFlash;
        const ChipOp read = c.eeprom ? ChipOp::ReadEeprom : ChipOp::ReadFlash;

        EXPECT_EQ(program(b, image).end, OpEnd::Succeeded);
        EXPECT_EQ(b.chip().decoded(write), 2);
        EXPECT_EQ(b.chip().decoded(read), 302);
        EXPECT_EQ(b.memory().left(300), image);

        // Once it holds the file, nothing is written at all.
        program(b, image);
        EXPECT_EQ(b.chip().decoded(write), 2);
        EXPECT_EQ(b.window().status[0], str(S::Done));
    }
}

// A cell that never takes its byte: one rung per difference, and the run gives up when a
// difference lands on the last rung after a retry.
TEST(ProgramAndVerify, aCellThatWillNotProgramClimbsTheLadderAndFails)
{
    struct Case
    {
        quint8 mode;
        int stuck;     // the address; 0 is the first byte of a run
        int startHalf; // the half-clock delay before the run
        QList<int> rungs;
        int tries; // writes of the stuck byte
    };
    const Case cases[] = {
        {kNormal, 5, 5, {5, 7, 25, 205, 2005, 20000}, 5},
        {kNormal, 0, 5, {5, 7, 25, 205, 2005, 20000}, 5},
        {kNormal, 5, 2005, {2005, 20000}, 2},
        {kDiferencial, 5, 5, {5, 7, 25, 205, 2005, 20000}, 5},
        {kDiferencial, 5, 2005, {2005, 20000}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << int(c.mode) << " at " << c.stuck << " from " << c.startHalf);
        RunBench b("s8252", false, c.mode);
        b.memory().fill('\xFF');
        b.chip().setStuckCell(SimChip::Memory::Flash, c.stuck);
        b.state().timing.halfClockUs = c.startHalf;
        const int restore = b.state().timing.writeDelayRestoreMs;
        LadderProbe probe(b);

        const OpResult result = program(b, patternBytes(20));

        EXPECT_EQ(result.end, OpEnd::Failed);
        EXPECT_EQ(probe.rungs, c.rungs);
        EXPECT_EQ(b.chip().decoded(ChipOp::WriteFlash), c.stuck + c.tries);
        EXPECT_EQ(b.window().status[0], str(S::WriteFailed));
        EXPECT_EQ(b.state().timing.halfClockUs, 5);
        EXPECT_EQ(b.state().timing.writeDelayMs, restore);
        EXPECT_TRUE(b.state().pendingFile.isEmpty());
        ASSERT_EQ(result.mismatches.size(), 1u);
        EXPECT_EQ(result.mismatches[0].address, c.stuck);
    }
}

TEST(ProgramAndVerify, aChipThatNeedsASlowerClockSucceedsAndKeepsIt)
{
    RunBench b("s8252"); // no signature check: the first read-backs find the clock too fast
    b.chip().setSlowOutput(25);
    const int writeDelay = b.state().timing.writeDelayMs;
    const QByteArray image = patternBytes(50);

    EXPECT_EQ(program(b, image).end, OpEnd::Succeeded);

    EXPECT_EQ(b.memory().left(50), image);
    EXPECT_EQ(b.state().timing.halfClockUs, 25);
    EXPECT_EQ(b.state().timing.writeDelayMs, writeDelay + 6);
}

// What each end leaves behind.
TEST(ProgramAndVerify, eachEndLeavesWhatItShould)
{
    struct Case
    {
        const char *name;
        std::function<void(RunBench &)> arrange;
        OpEnd end;
        QString status0;
        bool pendingKept;
    };
    const Case cases[] = {
        {"dialog cancelled", [](RunBench &) {}, OpEnd::Stopped, "Pronto", false},
        {"file missing", [](RunBench &b) { b.state().pendingFile = b.path("gone.bin"); },
         OpEnd::Stopped, "Pronto", false},
        {"empty file", [](RunBench &b) { b.state().pendingFile = b.writeFile("empty.bin", {}); },
         OpEnd::Stopped, str(S::NothingToProgramShort), false},
        // A HEX file of the end record alone holds no byte: refused as an empty one is.
        {"HEX that stores nothing",
         [](RunBench &b) { b.state().pendingFile = b.writeFile("end.hex", ":00000001FF\r\n"); },
         OpEnd::Stopped, str(S::NothingToProgramShort), false},
        // After the box, the panel names the cause: the file is large, not empty.
        {"file too large",
         [](RunBench &b) {
             b.state().pendingFile = b.writeFile("big.bin", {});
             QFile(b.state().pendingFile).resize(10000001);
         },
         OpEnd::Stopped, str(S::FileTooLargeShort), false},
        {"format question cancelled",
         [](RunBench &b) {
             b.state().pendingFile = b.writeFile("hex.bin", ":0100000042BD\n");
             b.window().boxAnswers = {WindowSeam::Cancel};
         },
         OpEnd::Stopped, QString(), false},
        {"chip not answering",
         [](RunBench &b) {
             b.state().pendingFile = b.writeFile("a.bin", patternBytes(8));
             b.chip().setNoChip(SimChip::NoChip::CtsClear);
         },
         OpEnd::NoAnswer, str(S::CommError), false},
        {"no port",
         [](RunBench &b) {
             b.state().pendingFile = b.writeFile("a.bin", patternBytes(8));
             b.host.link.closeSerialPort();
         },
         OpEnd::Stopped, str(S::NoPort), false},
        {"cancelled",
         [](RunBench &b) {
             b.state().pendingFile = b.writeFile("a.bin", patternBytes(8));
             b.atEvent(4, [&b] { b.state().cancel = true; });
         },
         OpEnd::Cancelled, str(S::WritingAndVerifying), true},
        {"port lost",
         [](RunBench &b) {
             b.failAfter(1000);
             b.state().pendingFile = b.writeFile("a.bin", patternBytes(8));
         },
         OpEnd::PortLost, str(S::PortLostShort), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunBench b("s52");
        b.window().status[0] = QStringLiteral("Pronto");
        b.state().timing.halfClockUs = 7;
        b.state().timing.writeDelayMs = 9;
        c.arrange(b);

        const OpResult result = ProgramAndVerify(b.host.link, b.window());

        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(b.window().status[0], c.status0);
        EXPECT_EQ(!b.state().pendingFile.isEmpty(), c.pendingKept);
        EXPECT_FALSE(b.state().cancel);
        const bool resetTiming = c.end == OpEnd::NoAnswer;
        EXPECT_EQ(b.state().timing.halfClockUs, resetTiming ? 5 : 7);
        EXPECT_EQ(b.state().timing.writeDelayMs,
                  resetTiming ? b.state().timing.writeDelayRestoreMs : 9);
        EXPECT_FALSE(b.window().statusHistory0.contains(str(S::Done)));
        // Refused before the chip is touched (with no port there is no chip to ask).
        if (c.end == OpEnd::Stopped && b.host.link.hasPort()) {
            EXPECT_EQ(b.chip().decoded(ChipOp::Enable), 0);
        }
    }
}

// A binary name holding HEX text is asked about; each answer is what goes into the chip.
TEST(ProgramAndVerify, hexTextUnderABinaryNameGoesInAsTheUserAnswers)
{
    const QByteArray hexText = ":03000000020030CB\r\n:00000001FF\r\n";
    const std::pair<int, QByteArray> answers[] = {
        {WindowSeam::Yes, QByteArray("\x02\x00\x30", 3)},
        {WindowSeam::No, hexText},
    };
    for (const auto &[answer, expected] : answers) {
        SCOPED_TRACE(answer);
        RunBench b("s52");
        b.window().boxAnswers = {answer};

        EXPECT_EQ(program(b, hexText, "firmware.bin").end, OpEnd::Succeeded);

        ASSERT_EQ(b.window().boxes.size(), 1u);
        EXPECT_EQ(b.window().boxes[0].text, str(S::FormatQuestion).arg("firmware.bin"));
        EXPECT_EQ(b.memory().left(expected.size()), expected);
        EXPECT_EQ(quint8(b.memory()[expected.size()]), 0xFF);
    }
}

// Cancel is seen once per byte, after the byte and its retries; the file stays pending, so
// the next press programs it without asking.
TEST(ProgramAndVerify, aCancelledRunKeepsItsFileForTheNextPress)
{
    RunBench b("s8252"); // no signature check: byte 0's read-back finds the clock too fast
    const QByteArray image = patternBytes(30);
    b.state().pendingFile = b.writeFile("a.bin", image);
    b.chip().setSlowOutput(20);
    // Events: the pass text, byte 0's progress, then its first retry's SlowDown.
    b.atEvent(3, [&b] { b.state().cancel = true; });

    OpResult result = ProgramAndVerify(b.host.link, b.window());

    EXPECT_EQ(result.end, OpEnd::Cancelled);
    EXPECT_EQ(result.bytesDone, 1);
    EXPECT_EQ(b.state().timing.halfClockUs, 25); // byte 0 finished its retries first
    EXPECT_EQ(b.chip().decoded(ChipOp::WriteFlash), 3);
    EXPECT_EQ(quint8(b.memory()[0]), quint8(image[0]));
    EXPECT_EQ(b.window().status[1], QStringLiteral("1 de 30 bytes"));

    b.window().onProcessEvents = nullptr;
    result = ProgramAndVerify(b.host.link, b.window());

    EXPECT_EQ(result.end, OpEnd::Succeeded);
    EXPECT_EQ(b.window().openShown, 0);
    EXPECT_EQ(b.memory().left(30), image);
}

TEST(ProgramAndVerify, aCancelledAtmega8WritePassStillCommitsItsPageAndSkipsTheVerify)
{
    RunBench b("atmega8");
    const QByteArray image = patternBytes(101);
    b.state().pendingFile = b.writeFile("a.bin", image);
    b.atEvent(2 + 70, [&b] { b.state().cancel = true; }); // at byte 69

    EXPECT_EQ(ProgramAndVerify(b.host.link, b.window()).end, OpEnd::Cancelled);

    EXPECT_EQ(b.memory().left(70), image.left(70));
    EXPECT_EQ(b.chip().decoded(ChipOp::WritePage), 2);
    EXPECT_EQ(b.chip().decoded(ChipOp::ReadFlash), 0);
    EXPECT_EQ(b.window().status[0], str(S::Writing));
}

// The dialog's answer is the pending file; a cancelled dialog changes nothing.
TEST(ProgramAndVerify, withoutAPendingFileTheDialogAsksForOne)
{
    RunBench b("s52");
    const QByteArray image = patternBytes(10);
    b.window().openAnswers = {b.writeFile("chosen.bin", image)};

    EXPECT_EQ(ProgramAndVerify(b.host.link, b.window()).end, OpEnd::Succeeded);
    EXPECT_EQ(b.window().openFilter, str(S::FilterBinHex));
    EXPECT_EQ(b.memory().left(10), image);
}

TEST(ProgramAndVerify, aHexLoadErrorEndsCleanlyAndAsksAgainNextTime)
{
    RunBench b("s52");
    b.state().pendingFile = b.writeFile("bad.hex", ":10000000FF\n");

    EXPECT_THROW(ProgramAndVerify(b.host.link, b.window()), std::runtime_error);

    EXPECT_TRUE(b.state().pendingFile.isEmpty());
    EXPECT_EQ(b.window().status[0], QString());
    EXPECT_EQ(b.chip().decoded(ChipOp::Enable), 0);
}

// An adapter pulled out midway is not a chip answering 0xFF.
TEST(ProgramAndVerify, aPortLostMidwayIsReportedNotVerified)
{
    for (const char *chip : {"s52", "atmega8"}) {
        SCOPED_TRACE(chip);
        RunBench b(chip);
        b.failAfter(20000);
        const OpResult result = program(b, patternBytes(200));

        EXPECT_EQ(result.end, OpEnd::PortLost);
        EXPECT_EQ(b.window().status[0], str(S::PortLostShort));
        EXPECT_FALSE(b.window().statusHistory0.contains(str(S::Done)));
        EXPECT_FALSE(b.window().statusHistory0.contains(str(S::WriteFailed)));
    }
}

// A write that lands on a byte read back earlier: the window's run, as described, reads back
// each byte right after its write and calls the chip good; with the pass after the last
// write (zir's option) the spoiled byte ends the run, and the bytes read come with a good one.
TEST(ProgramAndVerify, thePassAfterTheLastWriteIsAnOptionTheWindowLeavesOff)
{
    const QByteArray image = QByteArray::fromHex("0102030ff0060708");
    for (bool finalPass : {false, true}) {
        SCOPED_TRACE(finalPass);
        RunBench b("s8253", true);
        b.chip().setStrayWrite(5); // meant for 0x04, it lands on 0x03

        WriteOptions options;
        options.finalPass = finalPass;
        const OpResult result = ProgramLoadedImage(b.host.link, b.window(),
                                                   vetorbyte(image.begin(), image.end()), options);

        EXPECT_EQ(b.memory().at(3), char(0xF0));
        if (!finalPass) {
            EXPECT_EQ(result.end, OpEnd::Succeeded);
            EXPECT_EQ(b.window().status[0], str(S::Done));
            continue;
        }
        EXPECT_EQ(result.end, OpEnd::Failed);
        EXPECT_EQ(b.window().status[0], str(S::WriteFailed));
        ASSERT_EQ(result.mismatches.size(), 1u);
        EXPECT_EQ(result.mismatches[0].address, 3);
        EXPECT_EQ(result.mismatches[0].expected, 0x0F);
        EXPECT_EQ(result.mismatches[0].actual, 0xF0);
        EXPECT_TRUE(result.readBack.empty());
    }
    // With nothing spoiled, the pass hands back every byte written, by address.
    RunBench b("s8253", true);
    WriteOptions options;
    options.finalPass = true;
    options.placed = {0x100, {0xAA, 0xBB}};
    const OpResult result =
        ProgramLoadedImage(b.host.link, b.window(), vetorbyte(image.begin(), image.end()), options);
    EXPECT_EQ(result.end, OpEnd::Succeeded);
    std::map<int, quint8> expected;
    for (int i = 0; i < image.size(); ++i)
        expected[i] = quint8(image[i]);
    expected[0x100] = 0xAA;
    expected[0x101] = 0xBB;
    EXPECT_EQ(result.readBack, expected);
    EXPECT_EQ(b.memory().mid(0xFF, 4), QByteArray::fromHex("ffaabbff"));
}
