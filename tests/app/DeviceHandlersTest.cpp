#include "FormBench.h"
#include "app/StatusPanel.h"
#include "resources/StringTable.h"

#include <QAccessible>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

QString iniFor(int chip, const char *port)
{
    return QStringLiteral("[CONFIG]\nCHIP=%1\nPORTA=%2\n").arg(chip).arg(QLatin1String(port));
}

} // namespace

TEST(TestConnectionButton, aChipAnsweringOnlyFromTheThirdRungPassesThereAndStaysSlow)
{
    FormBench bench;
    bench.chip->setSlowOutput(25);
    bench.writeIni(iniFor(5, "sim:atmega8"));
    TForm1 &form = bench.start();

    bench.click(QStringLiteral("BitBtn11"));

    EXPECT_EQ(form.statusText(0), str(S::ConnectionOk));
    EXPECT_EQ(form.state().timing.halfClockUs, 25);
    EXPECT_EQ(form.state().timing.writeDelayMs, 7 + 6);
    EXPECT_TRUE(bench.chip->programmingEnabled());
}

TEST(TestConnectionButton, noChipOnAnAtmega8FailsAfterTheWholeLadder)
{
    for (SimChip::NoChip noChip : {SimChip::NoChip::CtsClear, SimChip::NoChip::CtsAsserted}) {
        FormBench bench;
        bench.chip->setNoChip(noChip);
        bench.writeIni(iniFor(5, "sim:atmega8"));
        TForm1 &form = bench.start();

        bench.click(QStringLiteral("BitBtn11"));

        EXPECT_EQ(form.statusText(0), str(S::CommError));
        EXPECT_EQ(form.state().timing.halfClockUs, 5);
        EXPECT_EQ(form.state().timing.writeDelayMs, 7 + 15);
        EXPECT_TRUE(bench.boxes.seen.empty());
    }
}

// The panel still says "Erro de comunicação"; its tooltip and what a screen reader hears
// under "Descrição" add what the bytes the test read point to.
TEST(TestConnectionButton, aFailureGivesThePanelsTooltipAndDescriptionTheDiagnosis)
{
    FormBench bench(ChipModel::AT89S52);
    bench.writeIni(iniFor(5, "sim:atmega8"));
    TForm1 &form = bench.start();

    bench.click(QStringLiteral("BitBtn11"));

    auto *panel = form.findChild<StatusPanel *>(QStringLiteral("StatusPanel0"));
    ASSERT_NE(panel, nullptr);
    const QString diagnosis =
        str(S::CommError) + ". " + str(S::DiagOtherFamily).arg(str(S::DiagFamilyAt89s));
    EXPECT_EQ(form.statusText(0), str(S::CommError));
    EXPECT_EQ(panel->toolTip(), Qt::convertFromPlainText(diagnosis, Qt::WhiteSpaceNormal));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Description),
              diagnosis);
    EXPECT_EQ(bench.chip->decoded(ChipOp::Enable), 1);
}

TEST(TestConnectionButton, anAt89s8252WithNoChipPassesUnasked)
{
    FormBench bench(ChipModel::AT89S8252);
    bench.chip->setNoChip(SimChip::NoChip::CtsClear);
    bench.writeIni(iniFor(0, "sim:s8252"));
    TForm1 &form = bench.start();

    bench.click(QStringLiteral("BitBtn11"));

    EXPECT_EQ(form.statusText(0), str(S::ConnectionOk));
    EXPECT_EQ(form.state().timing.halfClockUs, 5);
    EXPECT_EQ(form.state().timing.writeDelayMs, 0);
}

TEST(EraseButton, erasesEachFamilyThroughTheWindow)
{
    struct Case
    {
        ChipModel model;
        int chip;
        const char *port;
    };
    const Case cases[] = {
        {ChipModel::AT89S8252, 0, "sim:s8252"}, {ChipModel::AT89S8253, 1, "sim:s8253"},
        {ChipModel::AT89S53, 2, "sim:s53"},     {ChipModel::AT89S52, 3, "sim:s52"},
        {ChipModel::AT89S51, 4, "sim:s51"},     {ChipModel::ATmega8, 5, "sim:atmega8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        FormBench bench(c.model);
        bench.chip->flash().fill(char(0x5A));
        bench.writeIni(iniFor(c.chip, c.port));
        TForm1 &form = bench.start();

        bench.click(QStringLiteral("BitBtn9"));

        EXPECT_EQ(form.statusText(0), str(S::MemoryErased));
        EXPECT_EQ(bench.chip->flash(), QByteArray(bench.chip->flash().size(), char(0xFF)));
        EXPECT_TRUE(bench.button(QStringLiteral("BitBtn9"))->isEnabled());
        EXPECT_EQ(form.state().eraseTag, 0);
    }
}

TEST(DeviceButtons, withNoPortSayWhyAndDriveNothing)
{
    for (const char *name : {"BitBtn11", "BitBtn9"}) {
        SCOPED_TRACE(name);
        FormBench bench;
        bench.failOpen = true;
        bench.writeIni(iniFor(5, "sim:atmega8"));
        TForm1 &form = bench.start();
        const qint64 sleptAtStart = bench.clock.sleptMs();

        bench.click(QLatin1String(name));

        EXPECT_EQ(form.statusText(0), str(S::NoPort));
        EXPECT_EQ(bench.clock.sleptMs(), sleptAtStart);
        EXPECT_TRUE(bench.lineLog.isEmpty());
        EXPECT_TRUE(bench.button(QStringLiteral("BitBtn9"))->isEnabled());
    }
}

TEST(CancelButton, setsTheCancelFlagOnly)
{
    FormBench bench;
    TForm1 &form = bench.start();
    const QString before = form.statusText(0);
    bench.click(QStringLiteral("BitBtnCancela"));
    EXPECT_TRUE(form.state().cancel);
    EXPECT_EQ(form.statusText(0), before);
    EXPECT_TRUE(bench.button(QStringLiteral("BitBtnCancela"))->isEnabled());
}
