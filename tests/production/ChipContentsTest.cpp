#include "files/HexBinConversion.h"
#include "production/ProductionLog.h"
#include "resources/StringTable.h"
#include "tests/support/ZirBench.h"
#include "tests/files/FileTestHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

// What zir leaves on a chip: a serial number touches its own bytes only, and a run is good
// only when a pass after its last write reads every byte it wrote.
namespace {

struct Memories
{
    QByteArray flash, eeprom;
};

Memories memoriesOf(const SimChip &chip)
{
    return {chip.flash(), chip.eeprom()};
}

// `after` with the bytes at `address` replaced by `bytes`: what the chip should hold.
QByteArray with(QByteArray memory, int address, const QByteArray &bytes)
{
    return memory.replace(address, bytes.size(), bytes);
}

} // namespace

// A serial number written where the list writes no file to its memory changes no other byte
// of the chip: no erase, no padding, and on the ATmega8 flash no stale page buffer and no
// commit of page 0. The whole chip is compared before and after.
TEST(ProductionSerial, aNumberAloneChangesNoOtherByteOfTheChip)
{
    const QString blink = fixture("blink_atmega8.hex");
    const struct
    {
        const char *what;
        ChipModel model;
        QStringList arguments;
        bool eeprom;
        int address;
        QByteArray number; // as it lands, little-endian
    } cases[] = {
        {"ATmega8 flash, verified firmware, stale page buffer",
         ChipModel::ATmega8,
         {"-p", "m8", "-U", "flash:v:" + blink, "--serial", "flash:0x1F00:5"},
         false,
         0x1F00,
         QByteArray("\x05\x00", 2)},
        {"the same with -D",
         ChipModel::ATmega8,
         {"-p", "m8", "-D", "-U", "flash:v:" + blink, "--serial", "flash:0x1F00:5"},
         false,
         0x1F00,
         QByteArray("\x05\x00", 2)},
        {"zir test with a number across two pages",
         ChipModel::ATmega8,
         {"test", "-p", "m8", "--serial", "flash:0x1F3F:0x123456:3"},
         false,
         0x1F3F,
         QByteArray("\x56\x34\x12", 3)},
        {"ATmega8 EEPROM with EESAVE programmed",
         ChipModel::ATmega8,
         {"-p", "m8", "-U", "flash:v:" + blink, "--serial", "eeprom:0x1F0:0x4321"},
         true,
         0x1F0,
         QByteArray("\x21\x43", 2)},
        {"AT89S52 flash, bits only cleared",
         ChipModel::AT89S52,
         {"test", "-p", "s52", "--serial", "flash:0x1000:0xA55A"},
         false,
         0x1000,
         QByteArray("\x5A\xA5", 2)},
        {"AT89S8252 EEPROM, byte writes",
         ChipModel::AT89S8252,
         {"test", "-p", "s8252", "--serial", "eeprom:0x400:7:1"},
         true,
         0x400,
         QByteArray("\x07", 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZirBench b(c.model);
        const QByteArray firmware = binaryFromHexFile(blink);
        // A programmed chip: firmware, calibration data, the rest erased; the number's own
        // bytes erased too.
        QByteArray &memory = c.eeprom ? b.chip.eeprom() : b.chip.flash();
        if (c.model == ChipModel::ATmega8) {
            b.chip.flash().replace(0, firmware.size(), firmware);
            b.chip.eeprom().fill('\x5C');
            b.chip.setFuseHigh(b.chip.fuseHigh() & ~0x08); // EESAVE programmed
            b.chip.fillPageBuffer(0x00);
        } else {
            memory.fill('\x3C');
        }
        memory.replace(c.address, c.number.size(), QByteArray(c.number.size(), '\xFF'));
        const Memories before = memoriesOf(b.chip);

        const ZirResult run = b.zir(c.arguments + QStringList{"-P", "sim"});

        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(b.chip.decoded(ChipOp::ChipErase), 0);
        const Memories after = memoriesOf(b.chip);
        const QByteArray &memoryBefore = c.eeprom ? before.eeprom : before.flash;
        EXPECT_EQ(c.eeprom ? after.eeprom : after.flash, with(memoryBefore, c.address, c.number));
        EXPECT_EQ(c.eeprom ? after.flash : after.eeprom, c.eeprom ? before.flash : before.eeprom);
    }
}

// Without an erase, flash that only clears bits cannot take a number that needs a 1 over a
// 0: the chip fails, saying so, before anything is written; with -e it takes the number.
TEST(ProductionSerial, aNumberThatNeedsAOneOverAZeroFailsBeforeAnythingIsWritten)
{
    for (const char *part : {"m8", "s52"}) {
        SCOPED_TRACE(part);
        ZirBench b(QLatin1String(part) == "m8" ? ChipModel::ATmega8 : ChipModel::AT89S52);
        b.chip.flash().fill('\x00');
        b.chip.flash()[0x101] = char(0xF0);
        const QByteArray before = b.chip.flash();

        ZirResult run = b.zir({"test", "-p", part, "-P", "sim", "--serial", "flash:0x100:0x1234"});

        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(
            str(S::ZirSerialNeedsErase).arg("0100", "00", "34", QStringLiteral("flash"))))
            << run.err.toStdString();
        EXPECT_EQ(changingInstructions(b.chip), 0);
        EXPECT_EQ(b.chip.flash(), before);

        run = b.zir({"-p", part, "-P", "sim", "-e", "--serial", "flash:0x100:0x1234"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(b.chip.flash().mid(0xFE, 6), QByteArray::fromHex("ffff3412ffff"));
    }
}

// A write that lands on a byte already read back (a noisy cable can make a later
// instruction's address that byte's) is caught by the pass after the last write: in the
// verbs and the lists, in Normal and Diferencial. Rápida keeps its fifteen read-backs.
TEST(FinalReadBack, aWriteThatLandsOnAnEarlierByteIsCaughtAfterTheLastWrite)
{
    const struct
    {
        ChipModel model;
        QStringList arguments;
        bool eeprom;
        int exitCode;
    } cases[] = {
        {ChipModel::AT89S52, {"program", "-p", "s52", "in.bin"}, false, 3},
        {ChipModel::AT89S52, {"-p", "s52", "-U", "flash:w:in.bin"}, false, 3},
        {ChipModel::AT89S8252, {"-p", "s8252", "-U", "eeprom:w:in.bin"}, true, 3},
        {ChipModel::AT89S8252,
         {"program", "-p", "s8252", "--mode", "diferencial", "in.bin"},
         false,
         3},
        {ChipModel::AT89S8253, {"program", "-p", "s8253", "-m", "eeprom", "in.bin"}, true, 3},
        {ChipModel::AT89S8253, {"program", "-p", "s8253", "--mode", "rapida", "in.bin"}, false, 0},
        // zir writes the AT89S52 flash in pages: Rápida's read-backs come after the last write.
        {ChipModel::AT89S52, {"program", "-p", "s52", "--mode", "rapida", "in.bin"}, false, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ZirBench b(c.model);
        // The fifth byte write (retries counted) lands one byte lower than it was meant to.
        writeTestFile(b.file("in.bin"), QByteArray::fromHex("0102030ff0060708"));
        b.chip.setStrayWrite(5);

        const ZirResult run = b.zir(b.withFiles(c.arguments + QStringList{"-P", "sim"}));

        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.exitCode != 3)
            continue;
        // The byte the stray write spoiled, as the file has it and as the chip holds it.
        const QRegularExpressionMatch said =
            QRegularExpression(QStringLiteral("0x([0-9A-F]{4}): gravado ([0-9A-F]{2}), lido "
                                              "([0-9A-F]{2})"))
                .match(run.err);
        ASSERT_TRUE(said.hasMatch()) << run.err.toStdString();
        const int address = said.captured(1).toInt(nullptr, 16);
        const QByteArray &memory = c.eeprom ? b.chip.eeprom() : b.chip.flash();
        EXPECT_LT(address, 4);
        EXPECT_EQ(said.captured(2).toInt(nullptr, 16),
                  quint8(readTestFile(b.file("in.bin"))[address]));
        EXPECT_EQ(said.captured(3).toInt(nullptr, 16), quint8(memory[address]));
    }
}

// The log says what each memory holds: one CRC-32 (zlib's) over the bytes the last pass read
// back, in address order, the serial number's included; empty where nothing was written, or
// where Rápida read back too little to say.
TEST(ProductionLog, aCrcPerMemoryWrittenOverWhatWasReadBack)
{
    const QByteArray flash = QByteArray::fromHex("0c9413000c94aabbccdd0102030405060708090a");
    const QByteArray eeprom = QByteArray::fromHex("112233");
    const auto crc = [](const QByteArray &bytes) {
        return QStringLiteral("%1").arg(crc32Of(bytes), 8, 16, QLatin1Char('0'));
    };
    const struct
    {
        QStringList arguments;
        QString flashCrc, eepromCrc;
    } cases[] = {
        {{"-U", "flash:w:in.bin"}, crc(flash), QString()},
        {{"-U", "flash:w:in.bin", "-U", "eeprom:w:ee.bin", "--serial", "eeprom:0x10:0x0605"},
         crc(flash),
         crc(eeprom + QByteArray::fromHex("0506"))},
        {{"-U", "flash:v:in.bin", "--serial", "eeprom:0:0x0A0B"},
         QString(),
         crc(QByteArray::fromHex("0b0a"))},
        {{"--mode", "rapida", "-U", "flash:w:in.bin", "-U", "eeprom:w:ee.bin"},
         QString(),
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ZirBench b(ChipModel::ATmega8);
        b.chip.flash().replace(0, flash.size(), flash); // for the verify-only list
        writeTestFile(b.file("in.bin"), flash);
        writeTestFile(b.file("ee.bin"), eeprom);
        const QString log = b.file("log.csv");
        QStringList arguments{"-p", "m8", "-P", "sim", "--log", log};
        for (const QString &word : c.arguments)
            arguments << QString(word)
                             .replace(QLatin1String("in.bin"), b.file("in.bin"))
                             .replace(QLatin1String("ee.bin"), b.file("ee.bin"));

        const ZirResult run = b.zir(arguments);

        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QList<QByteArray> lines = readTestFile(log).trimmed().split('\n');
        ASSERT_EQ(lines.size(), 3); // the header, the chip in progress, its result
        const QList<QByteArray> header = lines[0].split(',');
        const QList<QByteArray> row = lines[2].split(',');
        ASSERT_EQ(row.size(), header.size());
        EXPECT_EQ(QString::fromLatin1(row[header.indexOf("crc32_flash")]), c.flashCrc);
        EXPECT_EQ(QString::fromLatin1(row[header.indexOf("crc32_eeprom")]), c.eepromCrc);
        // The input as the round read it.
        if (c.arguments.contains("flash:w:in.bin")) {
            EXPECT_EQ(row[header.indexOf("sha256")],
                      QCryptographicHash::hash(flash, QCryptographicHash::Sha256).toHex());
        }
    }
}

// -v foresees the pass after the last write: byte by byte it reads every byte once more,
// which Rápida does not, as it does not read back each byte after its write beyond the first
// fifteen either. (The AT89S8253: zir writes the AT89S52 a page at a time.)
TEST(FinalReadBack, verboseCountsThePassInItsEstimate)
{
    ZirBench b(ChipModel::AT89S8253);
    writeTestFile(b.file("in.bin"), randomBytes(2000, 5));
    const QRegularExpression estimate(QStringLiteral("2000 bytes, cerca de ([0-9,]+) s"));
    double seconds[2] = {};
    for (int rapida : {0, 1}) {
        QStringList arguments{"program", "-v", "-p", "s8253", "-P", "sim", b.file("in.bin")};
        if (rapida)
            arguments << "--mode"
                      << "rapida";
        const ZirResult run = b.zir(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QRegularExpressionMatch said = estimate.match(run.err);
        ASSERT_TRUE(said.hasMatch()) << run.err.toStdString();
        seconds[rapida] = said.captured(1).replace(',', '.').toDouble();
    }
    // Two reads of 32 bits at 10 us each, per byte: after its write, and in the pass.
    EXPECT_NEAR(seconds[0] - seconds[1], 2000 * 2 * 32 * 10e-6, 0.15);
}

// Two names for one state file stop the call before any port opens or any number is taken,
// whether they come in one -P or in two.
TEST(ProductionPorts, twoNamesForOneStateFileStopTheCallBeforeAnythingStarts)
{
    ZirBench b(ChipModel::ATmega8);
    writeTestFile(b.file("in.bin"), "\x01\x02");
    writeTestFile(b.file("serial.txt"), "7\n");
    const QString one = "sim:atmega8:" + b.file("f.sim");
    const QString other = "sim:atmega8:" + b.dir.path() + "/sub/../f.sim";
    const QStringList list{"-p",
                           "m8",
                           "-U",
                           "flash:w:" + b.file("in.bin"),
                           "--serial",
                           "eeprom:0:1",
                           "--serial-file",
                           b.file("serial.txt")};
    for (const QStringList &ports :
         {QStringList{"-P", one + ',' + other}, QStringList{"-P", one, "-P", other}}) {
        SCOPED_TRACE(ports.join(' ').toStdString());
        const ZirResult run = b.zir(ports + list);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, str(S::ProductionSamePort)
                                   .arg(one, other, QDir(b.dir.path()).canonicalPath() + "/f.sim") +
                               '\n');
        EXPECT_TRUE(b.openedNames.isEmpty());
        EXPECT_EQ(readTestFile(b.file("serial.txt")), "7\n");
    }
}
