#include "FormBench.h"
#include "app/StatusPanel.h"
#include "resources/StringTable.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kAtmega8Ini = QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n");

QByteArray image(int n)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char(i * 3 + 1);
    return out;
}

QString writeFile(const FormBench &bench, const QString &name, const QByteArray &data)
{
    QFile file(bench.dir_.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return file.fileName();
}

QString usageText()
{
    return QStringLiteral("Utilização dos parâmetros:\r\n\r\nPelko [chip] [arquivo]\r\n\r\n"
                          "-> CHIP = s8252, s8253, s53, s52, s51 ou atmega8\r\n"
                          "-> ARQUIVO = Arquivo a ser gravado. (A gravação será iniciada "
                          "automaticamente)\r\n");
}

} // namespace

TEST(GravarButton, programsThePendingFileIntoTheChip)
{
    FormBench bench;
    bench.writeIni(kAtmega8Ini);
    TForm1 &form = bench.start();
    const QByteArray data = image(300);
    form.state().pendingFile = writeFile(bench, QStringLiteral("p.bin"), data);

    bench.click(QStringLiteral("BitBtnGravar"));

    EXPECT_EQ(form.statusText(0), str(S::Done));
    EXPECT_EQ(form.statusText(1), QStringLiteral("300 de 300 bytes"));
    EXPECT_EQ(bench.chip->flash().left(300), data);
    EXPECT_FALSE(form.isDeviceBusy());
}

// "Ler" and "Comparar" reach their operations: each shows its own dialog.
TEST(ReadAndCompareButtons, openTheirDialogs)
{
    const std::pair<const char *, const char *> cases[] = {{"BitBtn2", "SaveDialog1"},
                                                           {"BitBtn3", "OpenDialog1"}};
    for (const auto &[buttonName, dialogName] : cases) {
        SCOPED_TRACE(buttonName);
        FormBench bench;
        bench.writeIni(kAtmega8Ini);
        TForm1 &form = bench.start();
        auto *dialog = form.findChild<QFileDialog *>(QLatin1String(dialogName));
        ASSERT_NE(dialog, nullptr);
        bool shown = false;
        QTimer::singleShot(0, dialog, [&] {
            shown = dialog->isVisible();
            dialog->reject();
        });

        bench.click(QLatin1String(buttonName));

        EXPECT_TRUE(shown);
        EXPECT_EQ(bench.chip->decoded(ChipOp::Enable), 0);
    }
}

// During a run the panels are painted a few times a second; a box must not hide the count
// that explains it behind an older one.
TEST(ReadAndCompareButtons, theDifferencesBoxShowsTheCountBehindIt)
{
    FormBench bench;
    bench.writeIni(kAtmega8Ini);
    TForm1 &form = bench.start();
    form.show();
    QByteArray data(100, char(0xFF)); // as the erased chip holds it, but for three bytes
    data[7] = data[50] = data[99] = 0;
    bench.boxes.fileNames = {writeFile(bench, QStringLiteral("c.bin"), data)};
    auto *progress = form.findChild<StatusPanel *>(QStringLiteral("StatusPanel1"));
    QString shownBehindTheBox;
    bench.boxes.whileBoxShown = [&] { shownBehindTheBox = progress->shownText(); };

    bench.click(QStringLiteral("BitBtn3"));

    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].text, str(S::FileHasDifferences));
    EXPECT_EQ(shownBehindTheBox, QStringLiteral("3 bytes diferentes"));
}

TEST(CommandLineStart, aChipAndAFileProgramTheChipBeforeTheWindowIsDone)
{
    FormBench bench;
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=0\nPORTA=sim:atmega8\n"));
    const QByteArray data = image(100);
    bench.arguments = QStringList{QStringLiteral("/opt/zir/Pelko"), QStringLiteral("atmega8"),
                                  writeFile(bench, QStringLiteral("prog.bin"), data)};

    TForm1 &form = bench.start();

    EXPECT_TRUE(bench.readIni().contains(QLatin1String("CHIP=5")));
    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].title, str(S::TitleWarning));
    EXPECT_EQ(bench.boxes.seen[0].text, str(S::ResetPrompt));
    EXPECT_EQ(bench.boxes.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(bench.chip->flash().left(100), data);
    EXPECT_EQ(form.statusText(0), str(S::Done));
    EXPECT_TRUE(form.isVisible()); // it stays open
}

// Names are case-sensitive: an unknown one gets the usage message, and the run still starts
// on the chip of the settings file.
TEST(CommandLineStart, anUnknownChipNameShowsTheUsageAndStillRuns)
{
    FormBench bench;
    bench.writeIni(kAtmega8Ini);
    const QByteArray data = image(40);
    bench.arguments = QStringList{QStringLiteral("/opt/zir/Pelko"), QStringLiteral("ATMEGA8"),
                                  writeFile(bench, QStringLiteral("prog.bin"), data)};

    TForm1 &form = bench.start();

    ASSERT_EQ(bench.boxes.seen.size(), 2u);
    EXPECT_EQ(bench.boxes.seen[0].title, QCoreApplication::applicationName());
    EXPECT_EQ(bench.boxes.seen[0].text, usageText());
    EXPECT_EQ(bench.boxes.seen[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(bench.boxes.seen[1].text, str(S::ResetPrompt));
    EXPECT_EQ(bench.chip->flash().left(40), data);
    EXPECT_EQ(form.statusText(0), str(S::Done));
}

// The window has no standard input to program from: "-" on its command line is the file of
// that name in the current folder.
TEST(CommandLineStart, aDashIsTheFileOfThatName)
{
    FormBench bench;
    bench.writeIni(kAtmega8Ini);
    const QByteArray data = image(30);
    writeFile(bench, QStringLiteral("-"), data);
    bench.arguments =
        QStringList{QStringLiteral("Pelko"), QStringLiteral("atmega8"), QStringLiteral("-")};
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(bench.dir_.path()));
    TForm1 &form = bench.start();
    QDir::setCurrent(before);

    EXPECT_EQ(bench.chip->flash().left(30), data);
    EXPECT_EQ(form.statusText(0), str(S::Done));
}

TEST(CommandLineStart, aChipAloneOrAMissingFileOnlyChoosesTheChip)
{
    for (const char *file : {"", "no-such-file.hex"}) {
        SCOPED_TRACE(file);
        FormBench bench;
        bench.writeIni(kAtmega8Ini);
        bench.arguments = QStringList{QStringLiteral("Pelko"), QStringLiteral("s53")};
        if (*file)
            bench.arguments << bench.dir_.filePath(QLatin1String(file));

        TForm1 &form = bench.start();

        EXPECT_TRUE(bench.readIni().contains(QLatin1String("CHIP=2")));
        EXPECT_TRUE(bench.boxes.seen.empty());
        EXPECT_EQ(form.state().flashCapacity, 12288);
        EXPECT_EQ(bench.chip->decoded(ChipOp::Enable), 0);
    }
}

// A close asked for while a byte is retried waits for the run: the port stays open until it
// returns, and the window closes after it.
TEST(CloseDuringRun, waitsForTheRunToReturn)
{
    FormBench bench(ChipModel::AT89S52);
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=3\nPORTA=sim:s52\n"));
    TForm1 &form = bench.start();
    form.show();
    bench.chip->setStuckCell(SimChip::Memory::Flash, 3);
    form.state().pendingFile = writeFile(bench, QStringLiteral("p.bin"), image(10));
    // The first event processing with a slower clock is the first retry's.
    bool closeSeenBusy = false;
    QTimer inRetry;
    QObject::connect(&inRetry, &QTimer::timeout, &form, [&] {
        if (form.state().timing.halfClockUs == 5)
            return;
        inRetry.stop();
        closeSeenBusy = form.isDeviceBusy();
        form.close();
    });
    inRetry.start(0);

    bench.click(QStringLiteral("BitBtnGravar"));

    EXPECT_TRUE(closeSeenBusy);
    EXPECT_EQ(form.statusText(0), str(S::WriteFailed));
    EXPECT_FALSE(bench.released); // the port outlived the run
    ASSERT_TRUE(waitUntil([&] { return !form.isVisible(); }));
    EXPECT_TRUE(bench.released);
}

// The window's question for HEX text under a binary name: buttons that say what they do, the
// HEX reading first, and the answer taken for the run.
TEST(GravarButton, asksHowToReadHexTextUnderABinaryName)
{
    FormBench bench;
    bench.writeIni(kAtmega8Ini);
    TForm1 &form = bench.start();
    form.state().pendingFile =
        writeFile(bench, QStringLiteral("fw.bin"), QByteArray(":03000000020030CB\r\n"));
    QStringList captions;
    QString defaultCaption;
    bench.boxes.whileBoxShown = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        defaultCaption = box->defaultButton()->text();
    };

    bench.click(QStringLiteral("BitBtnGravar"));

    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].title, str(S::TitleAttention));
    EXPECT_EQ(bench.boxes.seen[0].text, str(S::FormatQuestion).arg("fw.bin"));
    captions.sort();
    QStringList expected = {str(S::FormatAsHex), str(S::FormatAsBinary), str(S::FormatCancel)};
    expected.sort();
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(defaultCaption, str(S::FormatAsHex));
    EXPECT_EQ(bench.chip->flash().left(4), QByteArray("\x02\x00\x30\xFF", 4));
    EXPECT_EQ(form.statusText(0), str(S::Done));
}

// What editors and transfers leave around HEX text (a blank line after the end record, a
// Ctrl-Z at the end, a byte-order mark, blanks at line ends) still makes the window ask.
TEST(GravarButton, asksAboutHexTextWithWhatTextsPickUpOnTheWay)
{
    const QByteArray hexText = ":03000000020030CB\r\n:00000001FF\r\n";
    const QByteArray variants[] = {
        hexText + "\r\n",
        hexText + "\x1A",
        "\xEF\xBB\xBF" + hexText,
        ":03000000020030CB \r\n:00000001FF \r\n",
    };
    for (const QByteArray &content : variants) {
        SCOPED_TRACE(content.toStdString());
        FormBench bench;
        bench.writeIni(kAtmega8Ini);
        TForm1 &form = bench.start();
        form.state().pendingFile = writeFile(bench, QStringLiteral("fw.bin"), content);
        bench.boxes.answers = {QMessageBox::Cancel};

        bench.click(QStringLiteral("BitBtnGravar"));

        ASSERT_EQ(bench.boxes.seen.size(), 1u);
        EXPECT_EQ(bench.boxes.seen[0].text, str(S::FormatQuestion).arg("fw.bin"));
        EXPECT_EQ(bench.chip->flash().left(4), QByteArray(4, '\xFF')); // nothing written
    }
}

// Texts added beyond the first design fit their panels at the window's size, with the whole
// sentence in the tooltip and for assistive tools.
TEST(StatusPanels, theAddedTextsFitWithTheirSentenceInTheTooltip)
{
    FormBench bench;
    TForm1 &form = bench.start();
    form.show();
    const struct
    {
        int panel;
        QString shown;
        QString sentence;
    } cases[] = {
        {0, str(S::NoPort), str(S::NoPort)}, // fits whole
        {0, str(S::PortLostShort), str(S::PortLost)},
        {0, str(S::NotForThisChipShort), str(S::NotForThisChip)},
        {0, str(S::LockNotTakenShort), str(S::LockNotTaken)},
        {0, str(S::FuseNotTakenShort), str(S::FuseNotTaken)},
        {0, str(S::NothingToProgramShort), str(S::NothingToProgram)},
        {0, str(S::NothingToCompareShort), str(S::NothingToCompare)},
        {0, str(S::FileTooLargeShort), str(S::FileTooLarge)},
        // The largest memory, stopped at its last byte.
        {1, str(S::CompareStoppedShort).arg(12287).arg(12288),
         str(S::CompareStopped).arg(12287).arg(12288)},
    };
    for (const auto &c : cases) {
        auto *panel = form.findChild<StatusPanel *>(QStringLiteral("StatusPanel%1").arg(c.panel));
        form.setStatusAbridged(c.panel, c.shown, c.sentence);
        EXPECT_EQ(panel->shownText(), c.shown) << "elided: " << c.shown.toStdString();
        EXPECT_EQ(panel->toolTip(), Qt::convertFromPlainText(c.sentence, Qt::WhiteSpaceNormal));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name),
                  panel->accessibleName() + QStringLiteral(": ") + c.sentence);
        EXPECT_EQ(form.statusText(c.panel), c.shown);
    }
}
