#include "app/OtherWindows.h"
#include "FormBench.h"
#include "app/SettingsFile.h"
#include "app/StartUp.h"
#include "app/StatusPanel.h"
#include "resources/StringTable.h"
#include "windows/UAjuda.h"
#include "windows/UEndIO.h"
#include "windows/USplash.h"
#include "windows/uEditHex.h"
#include "windows/uEsquema.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kAtmega8Ini = QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n");

// The main window with its auxiliary windows, as the program starts them.
class OtherWindowsTest : public ::testing::Test
{
protected:
    OtherWindowsTest()
    {
        bench.writeIni(kAtmega8Ini);
        form = &bench.start();
        createOtherWindows(*form);
        windows = form->otherWindows();
    }

    FormBench bench;
    TForm1 *form = nullptr;
    OtherWindows windows;
};

// A start from the command line with this chip name and a small file to program.
void startFromTheCommandLine(FormBench &bench, const char *chip, int bytes)
{
    bench.writeIni(kAtmega8Ini);
    QFile program(bench.dir_.filePath(QStringLiteral("prog.bin")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(QByteArray(bytes, '\x5A'));
    program.close();
    bench.arguments = QStringList{QStringLiteral("Pelko"), QLatin1String(chip), program.fileName()};
}

} // namespace

TEST(StartUp, theSplashStaysOnScreenThroughACommandLineRunAndGoesAfter)
{
    FormBench bench;
    startFromTheCommandLine(bench, "atmega8", 64);
    TSplash splash;
    splash.showNow();
    // Looks at every event round of the run: the run processes events once per byte.
    int runRoundsWithSplash = 0, runRoundsWithout = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *running = qobject_cast<TForm1 *>(top); running && running->isDeviceBusy())
                ++(splash.isVisible() ? runRoundsWithSplash : runRoundsWithout);
    });
    watch.start();

    const std::unique_ptr<TForm1> form = startUp(bench.options(), splash);

    EXPECT_EQ(bench.chip->flash().left(64), QByteArray(64, '\x5A'));
    EXPECT_GT(runRoundsWithSplash, 0);
    EXPECT_EQ(runRoundsWithout, 0);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(form->isVisible());
    const OtherWindows &windows = form->otherWindows();
    for (QWidget *window : std::initializer_list<QWidget *>{windows.ajuda, windows.esquema,
                                                            windows.editHex, windows.endIO}) {
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    }
}

// A window manager stacks a window shown later above one shown earlier, unless the earlier
// one insists on staying on top: the splash does not, and is never shown again after the
// boxes and the main window of a start with a port that fails, a wrong chip name and a file.
TEST(StartUp, everyWindowShownWhileTheSplashIsUpComesAfterIt)
{
    FormBench bench;
    bench.failOpen = true;
    startFromTheCommandLine(bench, "S53", 16);
    struct ShowOrder : QObject
    {
        QStringList shown;
        const QWidget *splash = nullptr;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            auto *widget = qobject_cast<QWidget *>(object);
            if (event->type() == QEvent::Show && widget && widget->isWindow() && splash &&
                splash->isVisible()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                shown << (box ? QStringLiteral("box: ") + box->windowTitle()
                              : widget->objectName());
            }
            return false;
        }
    } order;
    qApp->installEventFilter(&order);
    TSplash splash;
    splash.show();
    order.splash = &splash;

    const std::unique_ptr<TForm1> form = startUp(bench.options(), splash);
    qApp->removeEventFilter(&order);

    EXPECT_FALSE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(order.shown,
              (QStringList{QStringLiteral("box: Pelko Atmel"),
                           QStringLiteral("box: ") + QCoreApplication::applicationName(),
                           QStringLiteral("Form1"), QStringLiteral("box: Aviso")}));
}

// Painted, not only set: a second test after "Conexão OK" shows the blank before its result.
TEST_F(OtherWindowsTest, aRepeatedConnectionTestPaintsABlankStateFirst)
{
    form->show();
    auto *state = form->findChild<StatusPanel *>(QStringLiteral("StatusPanel0"));
    struct Paints : QObject
    {
        QStringList texts;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                texts << static_cast<StatusPanel *>(object)->shownText();
            return false;
        }
    } paints;
    bench.click(QStringLiteral("BitBtn11"));
    ASSERT_EQ(form->statusText(0), str(S::ConnectionOk));
    QCoreApplication::processEvents();
    state->installEventFilter(&paints);

    bench.click(QStringLiteral("BitBtn11"));
    QCoreApplication::processEvents();

    state->removeEventFilter(&paints);
    EXPECT_EQ(form->statusText(0), str(S::ConnectionOk));
    ASSERT_FALSE(paints.texts.isEmpty());
    EXPECT_EQ(paints.texts.first(), QString());
    EXPECT_EQ(paints.texts.last(), str(S::ConnectionOk));
}

TEST_F(OtherWindowsTest, portDialogStoresTheTypedNameThenOpensIt)
{
    bench.trigger(QStringLiteral("EndereoIO1"));
    ASSERT_TRUE(windows.endIO->isVisible());
    const QString typed = QStringLiteral("sim:S53");
    windows.endIO->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->lineEdit()->setText(typed);
    windows.endIO->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();

    EXPECT_EQ(SettingsFile(bench.iniPath()).port(), typed);
    EXPECT_EQ(bench.openedNames.last(), typed);
    EXPECT_FALSE(windows.endIO->isVisible());
}

// The name is kept for the next start even though the port cannot be opened now.
TEST_F(OtherWindowsTest, portThatFailsToOpenIsStillSaved)
{
    bench.failOpen = true;
    bench.trigger(QStringLiteral("EndereoIO1"));
    windows.endIO->findChild<QComboBox *>(QStringLiteral("ComboBox1"))
        ->lineEdit()
        ->setText(QStringLiteral("COM9"));
    windows.endIO->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();

    EXPECT_EQ(SettingsFile(bench.iniPath()).port(), QStringLiteral("COM9"));
    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].text, str(S::PortOpenFailed));
    EXPECT_FALSE(windows.endIO->isVisible());
}

TEST_F(OtherWindowsTest, portDialogCancelLeavesSettingsAndPortAlone)
{
    const QString ini = bench.readIni();
    const int opened = bench.openedNames.size();
    bench.trigger(QStringLiteral("EndereoIO1"));
    windows.endIO->findChild<QComboBox *>(QStringLiteral("ComboBox1"))
        ->lineEdit()
        ->setText(QStringLiteral("COM2"));
    windows.endIO->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();

    EXPECT_EQ(bench.readIni(), ini);
    EXPECT_EQ(bench.openedNames.size(), opened);
    EXPECT_NE(bench.lines, nullptr);
    EXPECT_EQ(form->statusText(2), QStringLiteral("sim:atmega8"));
}

TEST_F(OtherWindowsTest, menuEntriesShowTheirOneWindow)
{
    const std::pair<const char *, QWidget *> entries[] = {
        {"Gravao2", windows.ajuda}, {"Esquema1", windows.esquema}, {"EditorHEX1", windows.editHex}};
    for (const auto &[entry, window] : entries) {
        bench.trigger(QLatin1String(entry));
        EXPECT_TRUE(window->isVisible()) << entry;
    }
    bench.click(QStringLiteral("BitBtn8")); // "Ajuda", with the help already shown
    EXPECT_EQ(form->findChildren<TFormAjuda *>().size(), 1);
    EXPECT_TRUE(windows.ajuda->isVisible());
}

TEST_F(OtherWindowsTest, aboutBoxGivesTitleAndVersion)
{
    bench.trigger(QStringLiteral("Sore1"));
    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].title, QStringLiteral("Informação"));
    EXPECT_EQ(bench.boxes.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(bench.boxes.seen[0].text,
              QStringLiteral("Vevazeze ZIR (Pelko Atmel) versão " ZIR_VERSION "\r\n\r\n"));
}

// Closing the program asks the hex editor's question first; Cancel keeps everything.
TEST_F(OtherWindowsTest, closingWithUnsavedHexEditsAsksFirst)
{
    form->show();
    bench.trigger(QStringLiteral("EditorHEX1"));
    windows.editHex->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->click();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(windows.editHex->findChild<QWidget *>(QStringLiteral("MPHexEditor1")),
                            &typed);
    ASSERT_TRUE(windows.editHex->isModified());

    bench.boxes.answers = {QMessageBox::Cancel};
    form->close();
    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].text, str(S::EditorSaveQuestion));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(windows.editHex->isModified());
    EXPECT_FALSE(form->state().cancel);

    bench.boxes.answers = {QMessageBox::No};
    form->close();
    EXPECT_FALSE(windows.editHex->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
    EXPECT_EQ(bench.boxes.seen.size(), 2u);
}

// What a screen reader or a GUI test tool gets through the accessibility interfaces.
TEST_F(OtherWindowsTest, everyControlHasAnAccessibleNameAndTheStatusPanelsTheirText)
{
    QWidget *const tops[] = {form, windows.ajuda, windows.esquema, windows.editHex, windows.endIO};
    for (QWidget *top : tops) {
        for (QWidget *w : top->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(w) ||
                                 qobject_cast<QComboBox *>(w) || qobject_cast<QProgressBar *>(w) ||
                                 qobject_cast<QAbstractScrollArea *>(w) ||
                                 (qobject_cast<QLabel *>(w) && w->parent() == top);
            // Qt's own parts (a menu bar's overflow button, a combo box's inner ones) aside.
            if (!control || !w->isVisibleTo(top) || qobject_cast<QComboBox *>(w->parent()) ||
                w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(face, nullptr);
            EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
                << top->objectName().toStdString() << "/" << w->objectName().toStdString();
        }
    }

    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(
        form->findChild<QWidget *>(QStringLiteral("StatusPanel0")));
    form->setStatusText(0, str(S::ConnectionOk));
    EXPECT_EQ(panel->text(QAccessible::Name), QStringLiteral("Estado: Conexão OK"));
    EXPECT_EQ(panel->text(QAccessible::Value), QStringLiteral("Conexão OK"));
    ASSERT_NE(panel->textInterface(), nullptr);
    EXPECT_EQ(panel->textInterface()->text(0, panel->textInterface()->characterCount()),
              QStringLiteral("Conexão OK"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(
                  form->findChild<QWidget *>(QStringLiteral("BitBtnCancela")))
                  ->text(QAccessible::Name),
              str(S::CancelHint));
}
