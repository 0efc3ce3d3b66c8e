#include "FormBench.h"
#include "resources/StringTable.h"

#include <QCheckBox>
#include <gtest/gtest.h>

TEST(LockFuseButtons, eachButtonRunsItsOperationOnTheWindowsBoxes)
{
    struct Case
    {
        ChipModel model;
        int chip;
        const char *port;
        const char *button;
        S text;
    };
    const Case cases[] = {
        {ChipModel::ATmega8, 5, "sim:atmega8", "BitBtn6", S::LockRead},
        {ChipModel::ATmega8, 5, "sim:atmega8", "BitBtn5", S::LockWritten},
        {ChipModel::ATmega8, 5, "sim:atmega8", "BitBtn4", S::FuseRead},
        {ChipModel::ATmega8, 5, "sim:atmega8", "BitBtn1", S::FuseWritten},
        {ChipModel::AT89S8253, 1, "sim:s8253", "BitBtn12", S::FuseRead},
        {ChipModel::AT89S8253, 1, "sim:s8253", "BitBtn13", S::FuseWritten},
        {ChipModel::AT89S52, 3, "sim:s52", "BitBtn10", S::LockWritten},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        FormBench bench(c.model);
        bench.writeIni(
            QStringLiteral("[CONFIG]\nCHIP=%1\nPORTA=%2\n").arg(c.chip).arg(QLatin1String(c.port)));
        TForm1 &form = bench.start();

        bench.click(QLatin1String(c.button));

        EXPECT_EQ(form.statusText(0), str(c.text));
    }
}

TEST(LockFuseButtons, readAndLevelGoThroughTheRealControls)
{
    {
        FormBench bench(ChipModel::ATmega8); // fuses as shipped: low E1, high D9
        bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n"));
        TForm1 &form = bench.start();
        bench.click(QStringLiteral("BitBtn4"));
        EXPECT_TRUE(form.findChild<QCheckBox *>(QStringLiteral("CheckboxFuse5h"))->isChecked());
        EXPECT_FALSE(form.findChild<QCheckBox *>(QStringLiteral("CheckboxFuse7h"))->isChecked());
        EXPECT_TRUE(form.findChild<QCheckBox *>(QStringLiteral("CheckboxFuse1l"))->isChecked());
    }
    {
        FormBench bench(ChipModel::AT89S52);
        bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=3\nPORTA=sim:s52\n"));
        bench.start();
        bench.click(QStringLiteral("BitBtn10")); // the list shows "1" at start
        EXPECT_EQ(bench.chip->lockBits(), 0xFE);
    }
}
