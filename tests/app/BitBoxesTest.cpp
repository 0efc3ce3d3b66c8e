#include "FormBench.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

namespace {

enum class Byte { AvrLock, AvrFuseHigh, AvrFuseLow, S8253Fuses };

// Every bit box of the window as the user reads it: its caption, the group it stands in, the
// bit it stands for, its row and column in that group and whether its caption is struck out.
struct BitBox
{
    const char *caption;
    Byte byte;
    quint8 bit;
    int row;
    int column;
    bool struckOut;
};

const QString kAvrLockGroup = QStringLiteral("Lock bits (AVR):  [checked = 0 = programmed]");
const QString kAvrFuseGroup = QStringLiteral("Fuse bits (AVR):  [checked = 0 = programmed]");
const QString kS8253FuseGroup = QStringLiteral("Fuse bits (89S8253):  [checked = 1]");

const BitBox kBoxes[] = {
    {"BLB12", Byte::AvrLock, 0x20, 0, 0, false},
    {"BLB11", Byte::AvrLock, 0x10, 1, 0, false},
    {"BLB02", Byte::AvrLock, 0x08, 0, 1, false},
    {"BLB01", Byte::AvrLock, 0x04, 1, 1, false},
    {"LB2", Byte::AvrLock, 0x02, 0, 2, false},
    {"LB1", Byte::AvrLock, 0x01, 1, 2, false},

    {"RSTDISBL/S85X5C (7)", Byte::AvrFuseHigh, 0x80, 0, 0, false},
    {"WDTON (6)", Byte::AvrFuseHigh, 0x40, 1, 0, false},
    {"SPIEN (5)", Byte::AvrFuseHigh, 0x20, 2, 0, true},
    {"CKOPT (4)", Byte::AvrFuseHigh, 0x10, 3, 0, false},
    {"EESAVE (3)", Byte::AvrFuseHigh, 0x08, 4, 0, false},
    {"BOOTSZ1 (2)", Byte::AvrFuseHigh, 0x04, 5, 0, false},
    {"BOOTSZ0 (1)", Byte::AvrFuseHigh, 0x02, 6, 0, false},
    {"BOOTRST (0)", Byte::AvrFuseHigh, 0x01, 7, 0, false},
    {"BODLEVEL (7)", Byte::AvrFuseLow, 0x80, 0, 1, false},
    {"BODEN (6)", Byte::AvrFuseLow, 0x40, 1, 1, false},
    {"SUT1 (5)", Byte::AvrFuseLow, 0x20, 2, 1, false},
    {"SUT0 (4)", Byte::AvrFuseLow, 0x10, 3, 1, false},
    {"CKSEL3 (3)", Byte::AvrFuseLow, 0x08, 4, 1, false},
    {"CKSEL2 (2)", Byte::AvrFuseLow, 0x04, 5, 1, false},
    {"CKSEL1 (1)", Byte::AvrFuseLow, 0x02, 6, 1, false},
    {"CKSEL0 (0)", Byte::AvrFuseLow, 0x01, 7, 1, false},

    {"FUSE1", Byte::S8253Fuses, 0x01, 0, 0, false},
    {"FUSE2", Byte::S8253Fuses, 0x02, 1, 0, false},
    {"FUSE3", Byte::S8253Fuses, 0x04, 0, 1, false},
    {"FUSE4", Byte::S8253Fuses, 0x08, 1, 1, false},
};

QString groupOf(Byte byte)
{
    switch (byte) {
    case Byte::AvrLock:
        return kAvrLockGroup;
    case Byte::AvrFuseHigh:
    case Byte::AvrFuseLow:
        return kAvrFuseGroup;
    case Byte::S8253Fuses:
        return kS8253FuseGroup;
    }
    return {};
}

QGroupBox *groupAround(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *group = qobject_cast<QGroupBox *>(p))
            return group;
    return nullptr;
}

QCheckBox *boxCaptioned(QWidget &form, const QString &caption)
{
    QCheckBox *found = nullptr;
    for (QCheckBox *box : form.findChildren<QCheckBox *>()) {
        if (box->text() != caption)
            continue;
        EXPECT_EQ(found, nullptr) << "two boxes read " << caption.toStdString();
        found = box;
    }
    return found;
}

// Row and column as the eye finds them: the rank of the box's top and left edges among the
// distinct ones of its group's boxes.
std::pair<int, int> placeInGroup(QCheckBox *box, QGroupBox *group)
{
    std::set<int> tops, lefts;
    for (QCheckBox *other : group->findChildren<QCheckBox *>()) {
        const QPoint at = other->mapTo(group, QPoint(0, 0));
        tops.insert(at.y());
        lefts.insert(at.x());
    }
    const QPoint at = box->mapTo(group, QPoint(0, 0));
    return {int(std::distance(tops.begin(), tops.find(at.y()))),
            int(std::distance(lefts.begin(), lefts.find(at.x())))};
}

// Leaves only `bit` of the byte programmed (AVR) or set (AT89S8253) in the chip.
void chipHoldsOnly(SimChip &chip, Byte byte, quint8 bit)
{
    switch (byte) {
    case Byte::AvrLock:
        chip.setLockBits(quint8(~bit));
        return;
    case Byte::AvrFuseHigh:
        chip.setFuseHigh(quint8(~bit));
        chip.setFuseLow(0xFF);
        return;
    case Byte::AvrFuseLow:
        chip.setFuseLow(quint8(~bit));
        chip.setFuseHigh(0xFF);
        return;
    case Byte::S8253Fuses:
        chip.setUserFuses(bit);
        return;
    }
}

QPushButton *buttonIn(QGroupBox *group, const QString &caption)
{
    for (QPushButton *button : group->findChildren<QPushButton *>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

} // namespace

// A box that reads one bit and stands for another makes the user program what they meant to
// leave alone: with SPIEN's caption on another box the user clears the real SPIEN and locks
// the chip out of serial programming. The bit each caption stands for is found by reading a
// chip in which only that bit is programmed (set, for the AT89S8253): the box with that
// caption, and no other box of the group, is then checked.
TEST(BitBoxes, eachCaptionSitsOnItsBitInItsGroupRowAndColumn)
{
    struct Window
    {
        ChipModel model;
        const char *ini;
        std::set<Byte> bytes;
    };
    const Window windows[] = {
        {ChipModel::ATmega8,
         "[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n",
         {Byte::AvrLock, Byte::AvrFuseHigh, Byte::AvrFuseLow}},
        {ChipModel::AT89S8253, "[CONFIG]\nCHIP=1\nPORTA=sim:s8253\n", {Byte::S8253Fuses}},
    };
    for (const Window &w : windows) {
        FormBench bench(w.model);
        bench.writeIni(QLatin1String(w.ini));
        TForm1 &form = bench.start();
        form.show();
        QCoreApplication::processEvents();
        for (const BitBox &b : kBoxes) {
            if (!w.bytes.count(b.byte))
                continue;
            SCOPED_TRACE(b.caption);
            QCheckBox *box = boxCaptioned(form, QString::fromUtf8(b.caption));
            ASSERT_NE(box, nullptr);
            QGroupBox *group = groupAround(box);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), groupOf(b.byte));
            EXPECT_EQ(placeInGroup(box, group), std::make_pair(b.row, b.column));
            EXPECT_EQ(box->font().strikeOut(), b.struckOut);

            chipHoldsOnly(*bench.chip, b.byte, b.bit);
            QPushButton *read = buttonIn(group, QStringLiteral("Ler"));
            ASSERT_NE(read, nullptr);
            read->click();

            QStringList checked;
            for (QCheckBox *other : group->findChildren<QCheckBox *>())
                if (other->isChecked())
                    checked << other->text();
            EXPECT_EQ(checked, QStringList{box->text()});
        }
        // Each group holds the boxes of the table and no others.
        for (QGroupBox *group : form.findChildren<QGroupBox *>()) {
            QStringList captions, expected;
            for (QCheckBox *box : group->findChildren<QCheckBox *>())
                captions << box->text();
            for (const BitBox &b : kBoxes)
                if (groupOf(b.byte) == group->title())
                    expected << QString::fromUtf8(b.caption);
            captions.sort();
            expected.sort();
            EXPECT_EQ(captions, expected) << group->title().toStdString();
        }
    }
}
