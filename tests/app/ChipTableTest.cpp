#include "ops/ChipTable.h"
#include "FormBench.h"
#include "link/ProgrammingState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

const char *const kChipEntries[] = {"menuAT89S8252", "menuAT89S8253", "menuAT89S53",
                                    "menuAT89S52",   "menuAT89S51",   "menuATMEGA8"};

// Every control of a bit group but the group box itself.
QList<QWidget *> controlsOf(TForm1 &form, const char *group)
{
    return form.findChild<QGroupBox *>(QLatin1String(group))
        ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// "on": every control enabled and the check boxes as they were (all checked here);
// "off": every control disabled and every check box clear.
void expectGroup(TForm1 &form, const char *group, bool on)
{
    SCOPED_TRACE(group);
    const QList<QWidget *> controls = controlsOf(form, group);
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget *control : controls) {
        EXPECT_EQ(control->isEnabled(), on) << control->objectName().toStdString();
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
        }
    }
    EXPECT_TRUE(form.findChild<QGroupBox *>(QLatin1String(group))->isEnabled());
}

void checkEveryBox(TForm1 &form)
{
    for (QCheckBox *box : form.findChildren<QCheckBox *>())
        box->setChecked(true);
}

} // namespace

TEST(ChipTable, rowsAreTheMenuInTagOrderWithTheirCommandLineNames)
{
    const char *const names[] = {"s8252", "s8253", "s53", "s52", "s51", "atmega8"};
    for (int tag = 0; tag < 6; ++tag) {
        ASSERT_NE(chipByTag(tag), nullptr);
        EXPECT_EQ(chipByTag(tag)->tag, tag);
        EXPECT_STREQ(chipByTag(tag)->entryName, kChipEntries[tag]);
        EXPECT_EQ(chipByCommandLineName(QLatin1String(names[tag])), chipByTag(tag));
    }
    for (int tag : {-1, 6, 9})
        EXPECT_EQ(chipByTag(tag), nullptr) << tag;
    for (const char *name : {"S53", "", "at89s53", "ATMEGA8", "s53 "})
        EXPECT_EQ(chipByCommandLineName(QLatin1String(name)), nullptr) << name;
}

TEST(ChipTable, memorySelectionSwapsWithinAChipOnly)
{
    struct Case
    {
        int before;
        bool eeprom;
        int after;
    };
    const Case cases[] = {
        {5, true, 4},  {2, true, 1},  {7, true, 6}, {4, false, 5}, {1, false, 2},
        {6, false, 7}, {4, true, 4},  {1, true, 1}, {6, true, 6},  {5, false, 5},
        {3, true, 3},  {3, false, 3}, {0, true, 0}, {0, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(memoryTargetCode(c.before, c.eeprom), c.after)
            << c.before << (c.eeprom ? " eeprom" : " flash");
}

// Each entry chosen from the menu, with Rápida as the mode and every check box checked
// before: what the row sets, what it keeps, and what it does to the controls.
TEST(ChipEntries, applyTheirRowToStateAndControls)
{
    struct Case
    {
        int tag;
        int flash, eeprom, code, writeDelay, restore, megaEeprom, pageWords;
        bool memoryButtons, lock89S, fuse8253, avr, modeKept;
    };
    // Kept cells show what the state held before: 1000 capacities and delays 99.
    const Case cases[] = {
        {0, 8192, 2048, 2, 99, 3, 99, 1000, true, true, false, false, true},
        {1, 12288, 2048, 5, 4, 99, 99, 1000, true, true, true, false, false},
        {2, 12288, 1000, 2, 3, 99, 99, 1000, false, true, false, false, true},
        {3, 8192, 1000, 3, 1, 99, 99, 1000, false, true, false, false, false},
        {4, 4096, 1000, 3, 1, 99, 99, 1000, false, true, false, false, false},
        {5, 8192, 512, 7, 7, 99, 12, 32, true, false, false, true, false},
    };
    FormBench bench;
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=9\n")); // no entry runs at start
    TForm1 &form = bench.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        ProgrammingState &state = form.state();
        state.eepromCapacity = state.flashPageWords = 1000;
        state.timing.writeDelayMs = state.timing.writeDelayRestoreMs = 99;
        state.timing.megaEepromWriteDelayMs = 99;
        bench.trigger(QStringLiteral("menuRapida"));
        checkEveryBox(form);
        qobject_cast<QRadioButton *>(bench.button(QStringLiteral("RadioButton2")))
            ->setChecked(true);

        bench.trigger(QLatin1String(kChipEntries[c.tag]));

        EXPECT_EQ(state.flashCapacity, c.flash);
        EXPECT_EQ(state.eepromCapacity, c.eeprom);
        EXPECT_EQ(state.targetCode, c.code);
        EXPECT_EQ(state.timing.writeDelayMs, c.writeDelay);
        EXPECT_EQ(state.timing.writeDelayRestoreMs, c.restore);
        EXPECT_EQ(state.timing.megaEepromWriteDelayMs, c.megaEeprom);
        EXPECT_EQ(state.flashPageWords, c.pageWords);
        for (int other = 0; other < 6; ++other)
            EXPECT_EQ(bench.action(QLatin1String(kChipEntries[other]))->isChecked(),
                      other == c.tag);

        EXPECT_TRUE(bench.button(QStringLiteral("RadioButton1"))->isChecked());
        EXPECT_FALSE(bench.button(QStringLiteral("RadioButton2"))->isChecked());
        EXPECT_EQ(bench.button(QStringLiteral("RadioButton1"))->isEnabled(), c.memoryButtons);
        EXPECT_EQ(bench.button(QStringLiteral("RadioButton2"))->isEnabled(), c.memoryButtons);
        EXPECT_EQ(bench.button(QStringLiteral("BitBtn10"))->isEnabled(), c.lock89S);
        EXPECT_EQ(form.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->isEnabled(), c.lock89S);
        expectGroup(form, "GroupBox4", c.fuse8253);
        expectGroup(form, "GroupBox5", c.avr);
        expectGroup(form, "GroupBox6", c.avr);

        EXPECT_EQ(state.mode, c.modeKept ? 2 : 0);
        EXPECT_EQ(bench.action(QStringLiteral("menuRapida"))->isChecked(), c.modeKept);
        EXPECT_EQ(bench.action(QStringLiteral("menuNormal"))->isChecked(), !c.modeKept);
        EXPECT_TRUE(bench.action(QStringLiteral("menuNormal"))->isEnabled());
        EXPECT_TRUE(bench.action(QStringLiteral("menuRapida"))->isEnabled());
        EXPECT_EQ(bench.action(QStringLiteral("menuDiferencial"))->isEnabled(), c.modeKept);

        EXPECT_TRUE(bench.readIni().contains(QStringLiteral("CHIP=%1").arg(c.tag)));
    }
}

TEST(ChipEntries, keptValuesCarryOverFromTheEntryBefore)
{
    FormBench bench;
    TForm1 &form = bench.start(); // no settings file: the AT89S8252 is chosen
    TimingState &timing = form.state().timing;
    EXPECT_EQ(timing.writeDelayMs, 0);
    EXPECT_EQ(timing.writeDelayRestoreMs, 3);

    bench.trigger(QStringLiteral("menuAT89S52"));
    bench.trigger(QStringLiteral("menuAT89S8252"));
    EXPECT_EQ(timing.writeDelayMs, 1);

    bench.trigger(QStringLiteral("menuATMEGA8"));
    bench.trigger(QStringLiteral("menuAT89S53"));
    EXPECT_EQ(form.state().eepromCapacity, 512);
    EXPECT_EQ(form.state().flashPageWords, 32);
    EXPECT_EQ(timing.megaEepromWriteDelayMs, 12);
    EXPECT_EQ(timing.writeDelayRestoreMs, 3);
    EXPECT_EQ(form.state().targetCode, 2);
}

TEST(ChipEntries, diferencialSurvivesOnlyTheChipsThatOfferIt)
{
    FormBench bench;
    TForm1 &form = bench.start();
    bench.trigger(QStringLiteral("menuDiferencial"));
    ASSERT_EQ(form.state().mode, 1);

    bench.trigger(QStringLiteral("menuAT89S53"));
    EXPECT_EQ(form.state().mode, 1);
    EXPECT_TRUE(bench.action(QStringLiteral("menuDiferencial"))->isChecked());

    bench.trigger(QStringLiteral("menuAT89S52"));
    EXPECT_EQ(form.state().mode, 0);
    EXPECT_TRUE(bench.action(QStringLiteral("menuNormal"))->isChecked());
    EXPECT_FALSE(bench.action(QStringLiteral("menuDiferencial"))->isChecked());
    EXPECT_FALSE(bench.action(QStringLiteral("menuDiferencial"))->isEnabled());
}

TEST(ChipEntries, avrBoxesAreClearedWhenAnotherChipTakesOver)
{
    FormBench bench;
    bench.start();
    bench.trigger(QStringLiteral("menuATMEGA8"));
    for (const char *name : {"CheckBoxLock0", "CheckboxFuse5h", "CheckboxFuse0l"})
        bench.button(QLatin1String(name))->click();

    bench.trigger(QStringLiteral("menuAT89S8253"));

    for (const char *name : {"CheckBoxLock0", "CheckboxFuse5h", "CheckboxFuse0l"}) {
        EXPECT_FALSE(bench.button(QLatin1String(name))->isChecked()) << name;
        EXPECT_FALSE(bench.button(QLatin1String(name))->isEnabled()) << name;
    }
    for (const char *name : {"CheckBoxFuse891", "CheckBoxFuse894", "BitBtn12", "BitBtn13"})
        EXPECT_TRUE(bench.button(QLatin1String(name))->isEnabled()) << name;
    EXPECT_FALSE(bench.button(QStringLiteral("CheckBoxFuse891"))->isChecked());
}

TEST(MemoryButtons, turnTheTargetCodeIntoTheChipsOtherMemory)
{
    struct Case
    {
        const char *entry;
        int eeprom, flash;
    };
    const Case cases[] = {{"menuAT89S8252", 1, 2}, {"menuAT89S8253", 4, 5}, {"menuATMEGA8", 6, 7}};
    FormBench bench;
    TForm1 &form = bench.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        bench.trigger(QLatin1String(c.entry));
        bench.click(QStringLiteral("RadioButton2"));
        EXPECT_EQ(form.state().targetCode, c.eeprom);
        bench.click(QStringLiteral("RadioButton1"));
        EXPECT_EQ(form.state().targetCode, c.flash);
        // A chip entry chosen with "eeprom" selected comes back on the flash.
        bench.click(QStringLiteral("RadioButton2"));
        bench.trigger(QLatin1String(c.entry));
        EXPECT_EQ(form.state().targetCode, c.flash);
    }
}

TEST(MemoryButtons, applyMemorySelectionFollowsTheSelectedButton)
{
    FormBench bench;
    TForm1 &form = bench.start();
    bench.trigger(QStringLiteral("menuATMEGA8"));
    qobject_cast<QRadioButton *>(bench.button(QStringLiteral("RadioButton2")))->setChecked(true);
    form.ApplyMemorySelection();
    EXPECT_EQ(form.state().targetCode, 6);
    form.ApplyMemorySelection(); // already the EEPROM code: unchanged
    EXPECT_EQ(form.state().targetCode, 6);
}
