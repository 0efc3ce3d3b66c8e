#include "cli/Zir.h"
#include "resources/StringTable.h"
#include "sim/VirtualClock.h"
#include "tests/support/ZirBench.h"
#include "tests/files/FileTestHelpers.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

// zir through the simulated adapters in virtual time: ports opened by name, as a user names
// them, options and all.
namespace {

struct AdapterZir
{
    AdapterZir() { environment.clock = &clock; }

    ZirResult zir(const QStringList &arguments) { return runZirCaught(arguments, environment); }
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // The chip's port with its options, keeping the chip in a state file of the folder.
    QString port(const char *chip, const char *options) const
    {
        return QStringLiteral("sim:%1%2:%3").arg(chip, options, file("chip.sim"));
    }

    QTemporaryDir dir;
    VirtualClock clock;
    ZirEnvironment environment;
};

constexpr char kUsbAdapter[] = "+line-call=1ms+cts-read=20us+cts-lag=2ms";

double seconds(QString text)
{
    return text.replace(',', '.').toDouble();
}

// Each line `before` matches whose next line `after` matches: the time foreseen and the time
// taken, within 15 %. Returns how many such pairs there were.
int estimatesHeld(const QString &err, const QRegularExpression &before,
                  const QRegularExpression &after)
{
    const QStringList said = err.split('\n', Qt::SkipEmptyParts);
    int pairs = 0;
    for (int i = 0; i + 1 < said.size(); ++i) {
        const QRegularExpressionMatch estimate = before.match(said[i]);
        const QRegularExpressionMatch taken = after.match(said[i + 1]);
        if (!estimate.hasMatch() || !taken.hasMatch())
            continue;
        ++pairs;
        const double foreseen = seconds(estimate.captured(1));
        const double took = seconds(taken.captured(1));
        EXPECT_NEAR(foreseen, took, took * 0.15)
            << said[i].toStdString() << " / " << said[i + 1].toStdString();
    }
    return pairs;
}

} // namespace

// What -v foresees before an operation is what it then takes, give or take 15 %, whatever
// the port costs: measured call by call, each wait counted.
TEST(ZirOnAnAdapter, theEstimateBeforeEachOperationHoldsWithinFifteenPercent)
{
    const QRegularExpression before(QStringLiteral("cerca de ([0-9,]+) s$"));
    const QRegularExpression after(QStringLiteral("(?:em|apagado em) ([0-9,]+) s$"));
    const struct
    {
        const char *chip;
        const char *part;
        const char *options;
        int bytes;
        bool erases = true; // program erases first, so it foresees two operations
        bool blank = false; // a file of FF: nothing in it shows how late the port is
    } cases[] = {
        {"s52", "s52", "", 2000},
        {"s52", "s52", kUsbAdapter, 300},
        {"atmega8", "m8", "", 2000},
        {"atmega8", "m8", kUsbAdapter, 200},
        {"s52", "s52", "+line-call=1ms+cts-read=20us+cts-lag=2ms+reverse-phase", 300},
        {"s52", "s52", "+ft232r", 2000},
        {"atmega8", "m8", "+ft232r", 2000},
        // No signature: CTS is measured at the first read-back, the write delay found there.
        {"s8252", "s8252", "", 2000, false},
        {"s8252", "s8252", kUsbAdapter, 300, false},
        {"s53", "s53", kUsbAdapter, 300, false},
        {"s8252", "s8252", kUsbAdapter, 100, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.chip) + c.options);
        AdapterZir z;
        writeTestFile(z.file("in.bin"),
                      c.blank ? QByteArray(c.bytes, char(0xFF)) : randomBytes(c.bytes, 7));
        const QString port = z.port(c.chip, c.options);
        for (const char *verb : {"program", "compare"}) {
            SCOPED_TRACE(verb);
            const ZirResult run = z.zir({verb, "-v", "-P", port, "-p", c.part, z.file("in.bin")});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            // Each "cerca de" line is followed by its "em" line: the erase, then the memory.
            EXPECT_EQ(estimatesHeld(run.err, before, after),
                      QLatin1String(verb) == QLatin1String("program") && c.erases ? 2 : 1)
                << run.err.toStdString();
        }
    }
}

// With a serial number after the image the estimate still holds: its bytes written as the
// memory takes them (byte writes beside the AT89S52's pages, whole pages on the ATmega8) and
// read back after the last write, counted once with the image's pass.
TEST(ZirOnAnAdapter, theEstimateOfAListWithASerialNumberHoldsWithinFifteenPercent)
{
    const QRegularExpression before(QStringLiteral("gravar \\d+ bytes, cerca de ([0-9,]+) s$"));
    const QRegularExpression after(QStringLiteral("flash: \\d+ bytes em ([0-9,]+) s$"));
    const struct
    {
        const char *chip;
        const char *part;
        int imageBytes;
    } cases[] = {{"s52", "s52", 40}, {"s52", "s52", 0}, {"atmega8", "m8", 40}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + std::to_string(c.imageBytes));
        AdapterZir z;
        QStringList arguments{
            "-v", "-P", z.port(c.chip, kUsbAdapter), "-p", c.part, "--serial", "flash:0x1F0:7:4"};
        if (c.imageBytes > 0) {
            writeTestFile(z.file("in.bin"), randomBytes(c.imageBytes, 7));
            arguments << "-U"
                      << "flash:w:" + z.file("in.bin");
        }
        const ZirResult run = z.zir(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(estimatesHeld(run.err, before, after), 1) << run.err.toStdString();
    }
}

// zir test -v on a USB adapter: the port's driver (none for a simulated port), what each kind
// of call costs, and how late the port shows CTS, measured from the chip's answer.
TEST(ZirOnAnAdapter, testVerboseSaysTheCallCostsAndHowLateCtsShows)
{
    AdapterZir z;
    const ZirResult run =
        z.zir({"test", "-v", "-P", "sim:s52" + QString(kUsbAdapter), "-p", "s52"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QRegularExpression costs(QStringLiteral(
        "^Porta sim:s52\\S* \\(driver -\\): uma chamada que muda uma linha custa ([0-9,]+) µs, "
        "uma leitura de CTS ([0-9,]+) µs$"));
    const QRegularExpression settle(
        QStringLiteral("^CTS: a porta mostra cada bit ([0-9,]+) µs depois que volta a chamada que "
                       "sobe o SCK$"));
    const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(said.size(), 2) << run.err.toStdString();
    const QRegularExpressionMatch cost = costs.match(said[0]);
    ASSERT_TRUE(cost.hasMatch()) << said[0].toStdString();
    EXPECT_NEAR(seconds(cost.captured(1)), 1000, 1);
    EXPECT_NEAR(seconds(cost.captured(2)), 20, 1);
    const QRegularExpressionMatch late = settle.match(said[1]);
    ASSERT_TRUE(late.hasMatch()) << said[1].toStdString();
    // The lag (2 ms) less the rising edge's own call (1 ms), and a little to spare.
    EXPECT_GE(seconds(late.captured(1)), 1000);
    EXPECT_LE(seconds(late.captured(1)), 1100);
}

// Both clock phases, behind the adapter and on a plain port: zir programs and the chip then
// compares identical.
TEST(ZirOnAnAdapter, programsAChipOfEitherClockPhase)
{
    const struct
    {
        const char *chip;
        const char *part;
    } chips[] = {{"s52", "s52"}, {"atmega8", "m8"}};
    for (const auto &c : chips) {
        for (const QString &options :
             {QStringLiteral("+reverse-phase"), QString(kUsbAdapter) + "+reverse-phase"}) {
            SCOPED_TRACE(std::string(c.chip) + options.toStdString());
            AdapterZir z;
            writeTestFile(z.file("in.bin"), randomBytes(300, 13));
            const QString port = z.port(c.chip, qPrintable(options));
            for (const char *verb : {"program", "compare"}) {
                const ZirResult run =
                    z.zir({verb, "-q", "-P", port, "-p", c.part, z.file("in.bin")});
                EXPECT_EQ(run.exitCode, 0) << verb << ": " << run.err.toStdString();
            }
        }
    }
}

// A port later than many bits (short calls, a long lag), and a busy machine that holds calls
// up before or after they change a line: zir finds the chip, programs it and compares it
// identical, in either clock phase.
TEST(ZirOnAnAdapter, readsRightOnAPortLateByManyBitsOrABusyMachine)
{
    const QString held = QString(kUsbAdapter) + "+held-up=3ms";
    const struct
    {
        const char *chip;
        const char *part;
        QString options;
    } cases[] = {
        {"s52", "s52", "+line-call=100us+cts-read=20us+cts-lag=2ms"},
        {"atmega8", "m8", "+line-call=100us+cts-read=20us+cts-lag=2ms+reverse-phase"},
        {"s52", "s52", held},
        {"atmega8", "m8", held + "+reverse-phase"},
        {"s8252", "s8252", held},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip + c.options.toStdString());
        AdapterZir z;
        writeTestFile(z.file("in.bin"), randomBytes(300, 23));
        const QString port = z.port(c.chip, qPrintable(c.options));
        // The AT89S8252 has no answer to be found by: it is named.
        const bool named = QLatin1String(c.part) == QLatin1String("s8252");
        QStringList test{"test", "-P", port};
        if (named)
            test << "-p" << c.part;
        const ZirResult found = z.zir(test);
        EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
        for (const char *verb : {"program", "compare"}) {
            const ZirResult run = z.zir({verb, "-q", "-P", port, "-p", c.part, z.file("in.bin")});
            EXPECT_EQ(run.exitCode, 0) << verb << ": " << run.err.toStdString();
        }
    }
}

// A chip with no answer known before its first read-back (the AT89S8252 and AT89S53) is
// programmed, compared and read right behind a port whose CTS comes late, whatever its
// lateness and the chip's clock phase, though nothing written has told how late yet.
TEST(ZirOnAnAdapter, aChipWithNoKnownAnswerIsReadRightBeforeCtsIsMeasured)
{
    const char *ports[] = {kUsbAdapter, "+line-call=1ms+cts-read=20us+cts-lag=2ms+reverse-phase",
                           "+line-call=1ms+cts-read=20us+cts-lag=6ms",
                           "+line-call=100us+cts-read=20us+cts-lag=2ms"};
    for (const char *part : {"s8252", "s53"}) {
        for (const char *options : ports) {
            SCOPED_TRACE(std::string(part) + options);
            AdapterZir z;
            const QByteArray image = randomBytes(300, 19);
            writeTestFile(z.file("in.bin"), image);
            const QString late = z.port(part, options);
            const ZirResult programmed =
                z.zir({"program", "-q", "-P", late, "-p", part, z.file("in.bin")});
            EXPECT_EQ(programmed.exitCode, 0) << programmed.err.toStdString();
            const ZirResult compared =
                z.zir({"compare", "-q", "-P", late, "-p", part, z.file("in.bin")});
            EXPECT_EQ(compared.exitCode, 0) << compared.err.toStdString();
            const ZirResult read = z.zir({"read", "-q", "-P", late, "-p", part, z.file("out.bin")});
            ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
            EXPECT_EQ(readTestFile(z.file("out.bin")).left(image.size()), image);
        }
    }
}

// An AT89S51/52 whose lock bits hide its signature is erased behind a late adapter in either
// clock phase, and its Programming Enable echo is what tells how late CTS comes: the ladder
// is not climbed for it.
TEST(ZirOnAnAdapter, aLockedChipTellsHowLateCtsComesByItsEcho)
{
    const QRegularExpression late(QStringLiteral("CTS: a porta mostra cada bit ([0-9,]+) "));
    for (const char *part : {"s52", "s51"}) {
        for (const QString &options :
             {QString(kUsbAdapter), QString(kUsbAdapter) + "+reverse-phase"}) {
            SCOPED_TRACE(part + options.toStdString());
            AdapterZir z;
            ASSERT_EQ(z.zir({"lock", "-P", z.port(part, ""), "-p", part, "write", "3"}).exitCode,
                      0);
            const ZirResult erased =
                z.zir({"erase", "-v", "-P", z.port(part, qPrintable(options)), "-p", part});
            ASSERT_EQ(erased.exitCode, 0) << erased.err.toStdString();
            const QRegularExpressionMatch measured = late.match(erased.err);
            ASSERT_TRUE(measured.hasMatch()) << erased.err.toStdString();
            EXPECT_GE(seconds(measured.captured(1)), 1000) << erased.err.toStdString();
        }
    }
}

// The AT89S52 goes a page at a time once its signature has named it, and only on zir's own
// path.
TEST(ZirOnAnAdapter, writesPagesOnceTheSignatureNamesAnAt89s52)
{
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "described");
        ZirBench b(ChipModel::AT89S52);
        b.environment.quick = quick;
        writeTestFile(b.file("in.bin"), randomBytes(600, 17));
        const ZirResult run = b.zir({"program", "-P", "sim", "-p", "s52", b.file("in.bin")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(b.chip.decoded(ChipOp::WriteCodePage), quick ? 3 : 0);
        EXPECT_EQ(b.chip.decoded(ChipOp::WriteFlash), quick ? 0 : 600);
    }
}
