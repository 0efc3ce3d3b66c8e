#include "files/HexBinConversion.h"
#include "lists/PlanRunner.h"
#include "resources/StringTable.h"
#include "session/ChipSession.h"
#include "tests/support/ZirBench.h"
#include "tests/files/FileTestHelpers.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Operation lists run against simulated chips: what ends up in the chip, and what is said.
namespace {

QString lines(const QStringList &texts)
{
    return texts.join('\n') + '\n';
}

} // namespace

TEST(OperationListRun, aWholeListProgramsTheAtmega8ByteForByteInOneSession)
{
    ZirBench b(ChipModel::ATmega8);
    // Old contents everywhere: only an erase lets the flash take the new image.
    b.chip.flash().fill('\x00');
    b.chip.eeprom().fill('\x00');
    QFile::copy(fixture("blink_atmega8_eeprom.hex"), b.file("data.eep"));
    const QByteArray flash = readTestFile(fixture("blink_atmega8.objcopy.bin"));
    const QByteArray eeprom = readTestFile(fixture("blink_atmega8_eeprom.objcopy.bin"));

    // The EEPROM comes first: the one erase, before it, must not take it away again.
    const ZirResult run = b.zir({"-c", "ponyser",
                                 "-p", "m8",
                                 "-P", "sim",
                                 "-U", "eeprom:w:" + b.file("data.eep"),
                                 "-U", "flash:w:" + fixture("blink_atmega8.hex") + ":i",
                                 "-U", "lfuse:w:0xE0:m",
                                 "-U", "flash:v:" + fixture("blink_atmega8.hex"),
                                 "-U", "eeprom:r:" + b.file("eeprom.bin") + ":r",
                                 "-U", "flash:r:" + b.file("flash.hex"),
                                 "-U", "lfuse:r:-:h",
                                 "-U", "hfuse:v:D9:m"});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "0xE0\n");
    EXPECT_EQ(run.err, QString()); // -c is taken and ignored without a word
    EXPECT_EQ(b.openedNames, QStringList{"sim"});
    EXPECT_EQ(b.chip.decoded(ChipOp::ChipErase), 1);
    EXPECT_EQ(b.chip.flash(), flash + QByteArray(8192 - flash.size(), '\xFF'));
    EXPECT_EQ(b.chip.eeprom(), eeprom + QByteArray(512 - eeprom.size(), '\xFF'));
    EXPECT_EQ(readTestFile(b.file("eeprom.bin")), b.chip.eeprom());
    EXPECT_EQ(binaryFromHexFile(b.file("flash.hex")), b.chip.flash()); // HEX by its name
    // The low fuse byte written with its partner as the chip held it.
    EXPECT_EQ(b.chip.fuseLow(), 0xE0);
    EXPECT_EQ(b.chip.fuseHigh(), 0xD9);
    EXPECT_FALSE(b.dtr); // released
    EXPECT_TRUE(b.rts);
}

TEST(OperationListRun, theEraseComesOnceBeforeTheFirstWriteOrNotAtAll)
{
    const QByteArray image = randomBytes(300, 11);
    const struct
    {
        QStringList options;
        int erases;
        int exitCode;
    } cases[] = {
        {{}, 1, 0},                   // the flash write of this chip erases first, as "Gravar"
        {{"--mode", "rapida"}, 1, 0}, // so does Rápida
        {{"-e"}, 1, 0},               // asked for: still once
        {{"-D"}, 0, 3},               // turned off: the old bits stay and the verify says so
        {{"-D", "-e"}, 1, 0},         // -D leaves the erase asked for
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ZirBench b(ChipModel::ATmega8);
        b.chip.flash().fill('\x00');
        b.chip.eeprom().fill('\x00');
        writeTestFile(b.file("in.bin"), image);
        const ZirResult run =
            b.zir(QStringList{"-p", "m8", "-P", "sim", "-U", "eeprom:w:" + b.file("in.bin"), "-U",
                              "flash:w:" + b.file("in.bin")}
                  << c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(b.chip.decoded(ChipOp::ChipErase), c.erases);
        // Written before the flash, the EEPROM survives whatever the flash write does.
        EXPECT_EQ(b.chip.eeprom().left(300), image);
        if (c.exitCode == 0) {
            EXPECT_EQ(b.chip.flash().left(300), image);
        }
    }
}

TEST(OperationListRun, aDryRunReadsAndComparesButNoWriteOrEraseReachesTheChip)
{
    ZirBench b(ChipModel::ATmega8);
    const QByteArray image = randomBytes(200, 13);
    b.chip.flash().replace(0, image.size(), image); // what the v below compares
    writeTestFile(b.file("in.bin"), image);
    const QByteArray flashBefore = b.chip.flash();
    const QByteArray eepromBefore = b.chip.eeprom();

    const ZirResult run = b.zir({"-n", "-e",
                                 "-p", "m8",
                                 "-P", "sim",
                                 "-U", "flash:w:" + b.file("in.bin"),
                                 "-U", "eeprom:w:" + b.file("in.bin"),
                                 "-U", "lfuse:w:0xE4:m",
                                 "-U", "lock:w:0xFC:m",
                                 "-U", "flash:v:" + b.file("in.bin"),
                                 "-U", "flash:r:" + b.file("out.bin"),
                                 "-U", "hfuse:r:-"});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(changingInstructions(b.chip), 0);
    EXPECT_EQ(b.chip.changeCount(), 0u);
    EXPECT_EQ(b.chip.flash(), flashBefore);
    EXPECT_EQ(b.chip.eeprom(), eepromBefore);
    EXPECT_EQ(b.chip.fuseLow(), 0xE1);
    EXPECT_EQ(b.chip.lockBits() & 0x3F, 0x3F);
    // The reads did run.
    EXPECT_GE(b.chip.decoded(ChipOp::ReadFlash), 200 + 8192);
    EXPECT_EQ(readTestFile(b.file("out.bin")), flashBefore);
    EXPECT_EQ(run.out, "0xD9\n");
    EXPECT_EQ(run.err,
              lines({str(S::ZirDryErase), str(S::ZirDryWrite).arg(200).arg("flash", "0000", "00C7"),
                     str(S::ZirDryWrite).arg(200).arg("eeprom", "0000", "00C7"),
                     str(S::ZirDryWriteByte).arg("E4", "lfuse"),
                     str(S::ZirDryWriteByte).arg("FC", "lock")}));
}

TEST(OperationListRun, aChipOtherThanTheOneNamedIsRefusedUnlessForced)
{
    const struct
    {
        ChipModel model;
        const char *part;
        bool forced;
        int exitCode;
        QString said;
    } cases[] = {
        {ChipModel::ATmega8, "m8515", false, 1,
         lines({str(S::ZirPartMismatch).arg("m8515", "ATmega8"), str(S::ZirPartForceHint)})},
        {ChipModel::ATmega8, "m8515", true, 0,
         lines({str(S::ZirPartMismatch).arg("m8515", "ATmega8"), str(S::ZirPartForced)})},
        {ChipModel::AT89S52, "at89s51", false, 1,
         lines({str(S::ZirPartMismatch).arg("at89s51", "AT89S52"), str(S::ZirPartForceHint)})},
        {ChipModel::ATmega8, "M8", false, 0, QString()},
        {ChipModel::AT89S52, "89S52", false, 0, QString()},
        // No signature to read: nothing to compare.
        {ChipModel::AT89S53, "at89s53", false, 0, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        ZirBench b(c.model);
        b.chip.flash().fill('\x00');
        writeTestFile(b.file("in.bin"), "\x12\x34");
        QStringList arguments{"-p", c.part, "-P", "sim", "-U", "flash:w:" + b.file("in.bin")};
        if (c.forced)
            arguments << "-F";
        const ZirResult run = b.zir(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.said);
        EXPECT_EQ(b.chip.flash().left(2), c.exitCode == 0 ? "\x12\x34" : QByteArray(2, '\0'));
        EXPECT_EQ(b.chip.decoded(ChipOp::ChipErase),
                  c.exitCode == 0 && c.model != ChipModel::AT89S53 ? 1 : 0);
    }
}

TEST(OperationListRun, aComparisonCountsTheBytesAndTheBitsThatDifferAndHintsAtAMissingErase)
{
    const QByteArray image = randomBytes(400, 17);
    // Where the chip differs: bits cleared only (an unerased flash written over), or bits
    // both ways.
    const struct
    {
        const char *name;
        QByteArray (*plant)(QByteArray chip);
        bool hint;
    } cases[] = {
        {"cleared",
         [](QByteArray chip) {
             for (int i = 0; i < 12; ++i)
                 chip[20 * i + 3] = char(chip[20 * i + 3] & 0x0F); // 0 where the file may have 1
             return chip;
         },
         true},
        {"both ways",
         [](QByteArray chip) {
             chip[5] = char(chip[5] ^ 0xFF);
             chip[300] = char(chip[300] ^ 0x01);
             return chip;
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZirBench b(ChipModel::ATmega8);
        const QByteArray planted = c.plant(image);
        b.chip.flash().replace(0, image.size(), planted);
        writeTestFile(b.file("in.bin"), image);
        int bytes = 0, zeros = 0, ones = 0;
        QStringList first;
        for (int i = 0; i < image.size(); ++i) {
            const quint8 file = quint8(image[i]), chip = quint8(planted[i]);
            if (file == chip)
                continue;
            ++bytes;
            zeros += qPopulationCount(quint8(file & ~chip));
            ones += qPopulationCount(quint8(chip & ~file));
            if (first.size() < 10)
                first << QStringLiteral("0x%1    %2       %3")
                             .arg(i, 4, 16, QLatin1Char('0'))
                             .arg(file, 2, 16, QLatin1Char('0'))
                             .arg(chip, 2, 16, QLatin1Char('0'))
                             .toUpper()
                             .replace("0X", "0x");
        }
        ASSERT_GT(bytes, 0);

        const ZirResult run =
            b.zir({"-p", "m8", "-P", "sim", "-U", "flash:v:" + b.file("in.bin") + ":r"});

        EXPECT_EQ(run.exitCode, 3);
        QStringList expected{str(S::FileHasDifferences),
                             QStringLiteral("%1 bytes diferentes").arg(bytes),
                             str(S::ZirDifferencesHeading)};
        expected << first << str(S::ZirBitsReport).arg(zeros).arg(ones);
        if (c.hint)
            expected << str(S::ZirNotErasedHint);
        EXPECT_EQ(run.err, lines(expected));
    }
}

TEST(OperationListRun, aFailedWriteNamesTheByteAndWithVerboseReportsTheWholeImage)
{
    // A chip written byte by byte (the AT89S51/52 go a page at a time).
    ZirBench b(ChipModel::AT89S8253);
    b.chip.setStuckCell(SimChip::Memory::Flash, 0x123);
    writeTestFile(b.file("in.bin"), QByteArray(0x200, '\x5A'));
    const QStringList list{"-p", "s8253",
                           "-P", "sim",
                           "-U", "flash:w:" + b.file("in.bin"),
                           "-U", "flash:r:" + b.file("never.bin")};

    ZirResult run = b.zir(list);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err,
              lines({str(S::WriteFailed), str(S::ZirVerifyFailed).arg("0123", "5A", "FF")}));
    EXPECT_FALSE(QFile::exists(b.file("never.bin"))); // the list stopped there

    // With -v the whole image is compared: the bytes after the failure were never written.
    run = b.zir(QStringList{"-v"} << list);
    EXPECT_EQ(run.exitCode, 3);
    const int unwritten = 0x200 - 0x123;
    EXPECT_TRUE(run.err.contains(
        lines({str(S::WriteFailed), str(S::ZirVerifyFailed).arg("0123", "5A", "FF"),
               str(S::FileHasDifferences), QStringLiteral("%1 bytes diferentes").arg(unwritten),
               str(S::ZirDifferencesHeading), "0x0123    5A       FF"})))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(str(S::ZirBitsReport).arg(0).arg(unwritten * 4)));
}

TEST(OperationListRun, verboseSaysTheChipAndEachOperationsBytesWithAnEstimateThatHolds)
{
    ZirBench b(ChipModel::ATmega8);
    writeTestFile(b.file("in.bin"), randomBytes(1000, 19));
    writeTestFile(b.file("ee.bin"), randomBytes(400, 23));
    const QStringList list{"-c", "ponyser",
                           "-p", "m8",
                           "-P", "sim",
                           "-U", "flash:w:" + b.file("in.bin"),
                           "-U", "eeprom:w:" + b.file("ee.bin"),
                           "-U", "eeprom:v:" + b.file("ee.bin")};

    ZirResult run = b.zir(list);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QString()); // -c is ignored without a word

    run = b.zir(QStringList{"-v"} << list);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(said.size(), 13) << run.err.toStdString();
    EXPECT_TRUE(said[0].startsWith("Porta sim (driver -): "));
    EXPECT_EQ(said[1], str(S::ZirProgrammerIgnored).arg("ponyser"));
    EXPECT_EQ(said[2], str(S::ZirVerboseChip).arg("ATmega8", "1E 93 07"));
    EXPECT_TRUE(said[3].startsWith("CTS: "));
    EXPECT_TRUE(said[4].startsWith("chip: apagar, cerca de "));
    EXPECT_EQ(said[5], str(S::MemoryErased));
    EXPECT_TRUE(said[6].startsWith("chip: apagado em "));
    // Each operation: memory, size, bytes and an estimate; then the bytes and the time taken,
    // which the estimate must foresee within 15 %.
    const QRegularExpression before(
        QStringLiteral("^(\\w+) \\((\\d+) bytes?\\): (\\w+) (\\d+) bytes?, cerca de ([0-9,]+) s$"));
    const QRegularExpression after(QStringLiteral("^(\\w+): (\\d+) bytes? em ([0-9,]+) s$"));
    const struct
    {
        const char *memory;
        int size;
        S kind;
        int bytes;
    } operations[] = {{"flash", 8192, S::ZirKindWrite, 1000},
                      {"eeprom", 512, S::ZirKindWrite, 400},
                      {"eeprom", 512, S::ZirKindVerify, 400}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &o = operations[i];
        const QRegularExpressionMatch announced = before.match(said[7 + 2 * i]);
        const QRegularExpressionMatch done = after.match(said[8 + 2 * i]);
        ASSERT_TRUE(announced.hasMatch() && done.hasMatch()) << run.err.toStdString();
        EXPECT_EQ(announced.captured(1), o.memory);
        EXPECT_EQ(announced.captured(2).toInt(), o.size);
        EXPECT_EQ(announced.captured(3), str(o.kind));
        EXPECT_EQ(announced.captured(4).toInt(), o.bytes);
        EXPECT_EQ(done.captured(1), o.memory);
        EXPECT_EQ(done.captured(2).toInt(), o.bytes);
        const double estimate = announced.captured(5).replace(',', '.').toDouble();
        const double taken = done.captured(3).replace(',', '.').toDouble();
        EXPECT_NEAR(estimate, taken, taken * 0.15);
    }
}

TEST(ZirVersion, printsTheNameAndVersionOfTheAboutBox)
{
    ZirBench b(ChipModel::ATmega8);
    const ZirResult run = b.zir({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("Vevazeze ZIR (Pelko Atmel) versão " ZIR_VERSION "\n"));
    EXPECT_EQ(run.err, QString());
}

TEST(OperationListRun, theAt89sLockLevelsAndUserFusesGoThroughTheirOwnInstructions)
{
    const struct
    {
        ChipModel model;
        const char *part;
        QStringList operations;
        QString out;
        quint8 (SimChip::*byte)() const;
        quint8 mask, expected;
    } cases[] = {
        {ChipModel::AT89S52, "s52", {"lock:w:3:m"}, "", &SimChip::lockBits, 0x07, 0x00},
        {ChipModel::AT89S8253,
         "s8253",
         {"fuse:w:0x05:m", "fuse:r:-:h", "fuse:v:0x05:m"},
         "0x05\n",
         &SimChip::userFuses,
         0x0F,
         0x05},
        {ChipModel::ATmega8,
         "m8",
         {"lock:w:0xFC:m", "lock:v:0xFC:m", "lock:r:-"},
         "0xFC\n",
         &SimChip::lockBits,
         0x3F,
         0x3C},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        ZirBench b(c.model);
        QStringList arguments{"-p", c.part, "-P", "sim"};
        for (const QString &operation : c.operations)
            arguments << "-U" << operation;
        const ZirResult run = b.zir(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ((b.chip.*c.byte)() & c.mask, c.expected);
    }
}

// The list reads its files by the same rules as program: HEX text under a binary name is a
// question it cannot ask, and a HEX file that stores nothing is nothing to write.
TEST(OperationListRun, filesInDoubtOrEmptyStopTheListBeforeThePortOpens)
{
    ZirBench b(ChipModel::ATmega8);
    writeTestFile(b.file("hex.bin"), ":0100000042BD\n:00000001FF\n");
    writeTestFile(b.file("end.hex"), ":00000001FF\n");
    writeTestFile(b.file("ctrl-z.bin"), ":0100000042BD\n:00000001FF\n\x1A");
    const struct
    {
        QString operation;
        int exitCode;
    } cases[] = {
        {"flash:w:" + b.file("hex.bin"), 2},
        {"flash:w:" + b.file("ctrl-z.bin"), 2},
        {"flash:w:" + b.file("end.hex"), 1},
        {"flash:v:" + b.file("end.hex") + ":i", 1},
    };
    for (const auto &c : cases) {
        const ZirResult run = b.zir({"-p", "m8", "-P", "sim:atmega8", "-U", c.operation});
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(c.operation) << qPrintable(run.err);
        EXPECT_TRUE(b.openedNames.isEmpty()) << qPrintable(c.operation);
    }
    // Told which, the text is programmed as HEX: the byte 0x42 at address 0.
    const ZirResult asHex =
        b.zir({"-p", "m8", "-P", "sim:atmega8", "-U", "flash:w:" + b.file("hex.bin") + ":i"});
    EXPECT_EQ(asHex.exitCode, 0) << qPrintable(asHex.err);
    EXPECT_EQ(quint8(b.chip.flash().at(0)), 0x42);
}

// Rápida reads back only the first bytes, so a serial number is read back on its own: a cell
// that does not take its byte fails the chip, whatever the verify said.
TEST(ProductionSerial, aNumberTheChipDidNotKeepIsCaughtOnReadBackEvenInRapida)
{
    for (bool stuck : {false, true}) {
        SCOPED_TRACE(stuck);
        ZirBench b(ChipModel::ATmega8);
        if (stuck)
            b.chip.setStuckCell(SimChip::Memory::Flash, 0x101);
        writeTestFile(b.file("in.bin"), randomBytes(32, 31));
        const ZirResult run =
            b.zir({"-p", "m8", "-P", "sim", "--mode", "rapida", "-U", "flash:w:" + b.file("in.bin"),
                   "--serial", "flash:0x100:0x1234"});
        EXPECT_EQ(run.exitCode, stuck ? 3 : 0) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(str(S::ProductionSerialNotTaken).arg(0x1234)), stuck)
            << run.err.toStdString();
        EXPECT_EQ(b.chip.flash().mid(0x100, 2),
                  stuck ? QByteArray::fromHex("34ff") : QByteArray::fromHex("3412"));
    }
}

TEST(PlanRunnerSteps, theEraseStepIsWantedForWhatTheListWritesAndErasesOnce)
{
    const struct
    {
        QStringList words;
        bool wanted;
    } cases[] = {
        {{"-U", "lfuse:r:-:h"}, false},                 // a read changes nothing
        {{"-U", "lfuse:r:-:h", "-e"}, true},            // unless asked
        {{"-U", "flash:w:in.bin:r"}, true},             // the ATmega8 erases to write flash
        {{"-U", "flash:w:in.bin:r", "-D"}, false},      // turned off
        {{"-U", "flash:w:in.bin:r", "-D", "-e"}, true}, // -D leaves the erase asked for
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        ZirBench b(ChipModel::ATmega8);
        QString said;
        QTextStream out(&said), err(&said);
        const VerbCall call{"", "", -1, {}, out, err, b.environment};
        Plan plan;
        ASSERT_EQ(parsePlan(QString(), QStringList{"-p", "m8", "-P", "sim"} + b.withFiles(c.words),
                            ModeOption | ForceOption | ListOptions | OverrideOption, 0, QString(),
                            QString(), plan),
                  QString());
        ChipSession chip(call, plan);
        ASSERT_TRUE(chip.open());
        PlanSession session = chip.planSession();
        PlanInputs inputs;
        inputs.images.resize(plan.operations.size());
        PlanRunner runner(plan, inputs, session);
        EXPECT_EQ(runner.eraseWanted(), c.wanted);
        // The step itself, reached without the rest of the run: one erase instruction.
        EXPECT_EQ(runner.erase(), 0);
        EXPECT_EQ(b.chip.decoded(ChipOp::ChipErase), 1);
    }
}
