#include "resources/StringTable.h"
#include "sim/AdapterLines.h"
#include "sim/PortFactory.h"
#include "tests/support/ZirBench.h"
#include "tests/files/FileTestHelpers.h"

#include <gtest/gtest.h>

namespace {

// zir in-process on ports opened by name, faults and all, in virtual time.
struct NamedPorts
{
    NamedPorts()
    {
        environment.clock = &clock;
        environment.opener = [this](const QString &name) { return openPort(name, clock); };
    }
    ZirResult zir(const QStringList &arguments) { return runZirCaught(arguments, environment); }
    VirtualClock clock;
    ZirEnvironment environment;
};

QString lines(const QStringList &texts)
{
    return texts.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

TEST(ZirTestFindsTheChip, namesItOrSaysWhatTheBytesReadPointTo)
{
    const QString noChips = str(S::ZirProbeThreeByteChips);
    const struct
    {
        const char *port;
        int exitCode;
        QString out;
        QString err;
    } cases[] = {
        {"sim:atmega8515", 0,
         lines({str(S::ConnectionOk),
                str(S::ZirProbeFound).arg("ATmega8515", "1E 93 06", "atmega8515")}),
         ""},
        {"sim:s8253", 0,
         lines({str(S::ConnectionOk), str(S::ZirProbeFound).arg("AT89S8253", "1E 73 FF", "s8253")}),
         ""},
        {"sim:atmega8+miso-low", 1, "",
         lines({str(S::CommError), str(S::DiagMisoLow),
                str(S::DiagBytesRead).arg(str8("AC 53 00 00 → 00 00 00 00 (×15)")), noChips})},
        {"sim:s53", 1, "",
         lines({str(S::CommError), str(S::DiagNothingDrives),
                str(S::DiagBytesRead).arg(str8("AC 53 00 00 → FF FF FF FF (×15)")), noChips})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        NamedPorts zir;
        const ZirResult run = zir.zir({"test", "-P", c.port});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(ZirTestFindsTheChip, aChipThatAnswersNowAndThenIsNotFound)
{
    NamedPorts zir;
    const ZirResult run = zir.zir({"test", "-P", "sim:s52+loose-contact=300ms", "-p", "auto"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.startsWith(str(S::CommError) + '\n')) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("(AT89S52, assinatura 1E 52 06), não em todas.\n") +
                                 str(S::DiagComesAndGoes) + '\n'))
        << qPrintable(run.err);
}

TEST(ZirTestFindsTheChip, saysALockedAt89sFamilyAndVerboseShowsEveryByte)
{
    ZirBench b(ChipModel::AT89S52);
    b.chip.setLockBits(0xF8); // lock level 3: the signature reads FF FF FF
    const ZirResult run = b.zir({"test", "-P", "sim", "-v"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(str(S::ZirProbeAttempt).arg(1) + '\n' +
                                 str(S::ZirProbeExchange).arg("AC 53 00 00", "FF AC 53 69").arg(5)))
        << qPrintable(run.err);
    EXPECT_TRUE(
        run.err.contains(str(S::ZirProbeFamilyUnknown).arg(str(S::DiagFamilyAt89s), "FF FF FF") +
                         '\n' + str(S::ZirProbeLockedHint) + '\n'))
        << qPrintable(run.err);
    EXPECT_EQ(changingInstructions(b.chip), 0);
}

// A verb whose own connection check failed looks for the chip, and says which one is there.
// An AT89S51/52 under -p m8 is told by its Programming Enable answer before the ATmega8's
// signature read (30 00 00 00), which it would take for a 256-byte page read that swallows
// every look after it; also behind an adapter whose CTS lags.
TEST(ZirNoAnswer, namesTheChipInTheSocketWhenItIsNotTheOneGiven)
{
    constexpr qint64 ms = 1000000, us = 1000;
    const struct
    {
        ChipModel model;
        bool lateCts; // behind an adapter: 1 ms a line call, 20 µs a CTS read, CTS 2 ms late
        const char *part;
        QString said;
    } cases[] = {
        {ChipModel::ATmega8, false, "s52",
         str(S::ZirProbeOtherChip).arg("ATmega8", "1E 93 07", "s52", "atmega8")},
        {ChipModel::AT89S52, false, "m8",
         str(S::ZirProbeOtherChip).arg("AT89S52", "1E 52 06", "m8", "s52")},
        {ChipModel::AT89S51, true, "m8",
         str(S::ZirProbeOtherChip).arg("AT89S51", "1E 51 06", "m8", "s51")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        ZirBench b(c.model);
        if (c.lateCts) {
            b.environment.opener = [&b](const QString &) -> std::unique_ptr<SerialLines> {
                return std::make_unique<AdapterLines>(
                    std::make_unique<BorrowedChip>(b.chip, b.signalAfter, b.dtr, b.rts,
                                                   b.signalNumber, &b.calls),
                    b.clock, AdapterLines::Model{1 * ms, 20 * us, 2 * ms});
            };
        }
        const ZirResult run = b.zir({"erase", "-P", "sim", "-p", c.part});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, lines({str(S::CommError), c.said}));
        EXPECT_EQ(changingInstructions(b.chip), 0);
    }
}

TEST(ZirAutoPart, aListGoesOnWithThePartFoundAndChecksItsSizeAfterwards)
{
    ZirBench b(ChipModel::ATmega8515);
    writeTestFile(b.file("in.bin"), QByteArray::fromHex("0c9413000c94"));
    const ZirResult run = b.zir(b.withFiles({"-p", "auto", "-P", "sim", "-U", "flash:w:in.bin:r"}));
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.err, str(S::ZirAutoFound).arg("ATmega8515", "1E 93 06") + '\n');
    EXPECT_EQ(b.chip.flash().left(6), QByteArray::fromHex("0c9413000c94"));

    // 6 KB fits an ATmega8515, not the AT89S51 found: refused before anything is written.
    ZirBench small(ChipModel::AT89S51);
    writeTestFile(small.file("in.bin"), QByteArray(6144, '\x5A'));
    const ZirResult tooLarge =
        small.zir(small.withFiles({"-p", "auto", "-P", "sim", "-U", "flash:w:in.bin:r"}));
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_EQ(tooLarge.err,
              lines({str(S::ZirAutoFound).arg("AT89S51", "1E 51 06"), str(S::FlashTooSmall)}));
    EXPECT_EQ(changingInstructions(small.chip), 0);
}

TEST(ZirAutoPart, whatTheCallAsksIsCheckedAgainstThePartFoundAsIfGiven)
{
    ZirBench b(ChipModel::AT89S52);
    writeTestFile(b.file("in.bin"), "abc");
    const QStringList list = {"-P", "sim", "-U", "eeprom:w:in.bin"};
    const ZirResult given = b.zir(b.withFiles(QStringList{"-p", "s52"} + list));
    ASSERT_EQ(given.exitCode, 2);
    const ZirResult found = b.zir(b.withFiles(QStringList{"-p", "auto"} + list));
    EXPECT_EQ(found.exitCode, 2);
    EXPECT_EQ(found.err, str(S::ZirAutoFound).arg("AT89S52", "1E 52 06") + '\n' + given.err);
    EXPECT_EQ(changingInstructions(b.chip), 0);

    // A verb, the same way.
    const ZirResult program = b.zir(b.withFiles({"program", "-P", "sim", "-p", "auto", "in.bin"}));
    EXPECT_EQ(program.exitCode, 0) << qPrintable(program.err);
    EXPECT_EQ(b.chip.flash().left(3), QByteArray("abc"));
}

// In a production run the first round's chip names the part; a later chip that is another
// part fails as a wrong chip given with -p would.
TEST(ZirAutoPart, laterRoundsMustFindThePartOfTheFirst)
{
    VirtualClock clock;
    SimChip first(ChipModel::ATmega8, clock), later(ChipModel::ATmega8515, clock);
    int opens = 0;
    bool dtr = true, rts = false;
    ZirEnvironment environment;
    environment.clock = &clock;
    // The look for the part and the first round open the port once each.
    environment.opener = [&](const QString &) -> std::unique_ptr<SerialLines> {
        return std::make_unique<BorrowedChip>(++opens <= 2 ? first : later, 0, dtr, rts);
    };
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("in.bin"));
    writeTestFile(image, QByteArray::fromHex("0102"));
    writeTestFile(dir.filePath(QStringLiteral("enter")), "\n");
    const ZirResult run = withStdinFrom(dir.filePath(QStringLiteral("enter")), [&] {
        ZirResult result{-1, {}, {}};
        QTextStream out(&result.out), err(&result.err);
        result.exitCode =
            runZir({"-p", "auto", "-P", "sim", "-U", "flash:w:" + image + ":r", "--repeat", "2"},
                   out, err, environment);
        out.flush();
        err.flush();
        return result;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(first.flash().left(2), QByteArray::fromHex("0102"));
    EXPECT_EQ(later.flash().left(2), QByteArray::fromHex("ffff"));
    EXPECT_TRUE(run.err.contains(str(S::ZirPartMismatch).arg("auto (ATmega8)", "ATmega8515")))
        << qPrintable(run.err);
}

// In a production run each port's panel is said as it changes: the look that explains the
// failure must not say "Conexão OK" for the chip it found.
TEST(ZirNoAnswer, aPortWithAChipOfTheOtherFamilyNeverSaysItsConnectionIsOk)
{
    NamedPorts zir;
    const ZirResult run = zir.zir({"erase", "-p", "s52", "-P", "sim:atmega8,sim:s52"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        "sim:atmega8: " + str(S::ZirProbeOtherChip).arg("ATmega8", "1E 93 07", "s52", "atmega8")))
        << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("sim:atmega8: " + str(S::ConnectionOk))) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("sim:s52: " + str(S::ConnectionOk))) << qPrintable(run.err);
}
