#include "FormBench.h"
#include "app/ErrorGuard.h"
#include "app/StatusPanel.h"
#include "resources/StringTable.h"
#include "tests/support/FakeWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(ErrorGuard, turnsAnUncaughtErrorIntoTheDefaultErrorBox)
{
    FakeWindow window;
    bool after = false;
    runGuarded(window, [] { throw std::runtime_error("Invalid .HEX file"); });
    runGuarded(window, [&] { after = true; });

    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, QCoreApplication::applicationName());
    EXPECT_EQ(window.boxes[0].text, QStringLiteral("Invalid .HEX file"));
    EXPECT_EQ(window.boxes[0].icon, WindowSeam::Icon::Critical);
    EXPECT_EQ(window.boxes[0].buttons, int(WindowSeam::Ok));
    EXPECT_TRUE(after);
}

TEST(ErrorGuard, keepsNonAsciiTexts)
{
    FakeWindow window;
    runGuarded(window, [] { throw std::runtime_error(u8"Não foi possível gravar"); });
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, QStringLiteral(u"Não foi possível gravar"));
}

TEST(MainWindow, everyControlIsThereWithItsText)
{
    FormBench bench;
    TForm1 &form = bench.start();
    const char *const texts[][2] = {
        {"Label1", "Pelko Atmel"},
        {"RadioButton1", "flash"},
        {"RadioButton2", "eeprom"},
        {"BitBtnCancela", "C"},
        {"BitBtnGravar", "Gravar"},
        {"BitBtn2", "Ler"},
        {"BitBtn3", "Comparar"},
        {"BitBtn9", "Apagar"},
        {"BitBtn10", "Gravar"},
        {"BitBtn12", "Ler"},
        {"BitBtn13", "Gravar"},
        {"BitBtn6", "Ler"},
        {"BitBtn5", "Gravar"},
        {"BitBtn4", "Ler"},
        {"BitBtn1", "Gravar"},
        {"BitBtn7", "Sair"},
        {"BitBtn11", u8"Testar conexão"},
        {"BitBtn8", "Ajuda"},
        {"CheckBoxFuse891", "FUSE1"},
        {"CheckBoxLock5", "BLB12"},
        {"CheckboxFuse7h", "RSTDISBL/S85X5C (7)"},
        {"CheckboxFuse0l", "CKSEL0 (0)"},
        {"ComboBox1", "1"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(form.controlText(QLatin1String(t[0])), QString::fromUtf8(t[1])) << t[0];

    const char *const groups[][2] = {
        {"GroupBox2", "Flash/eeprom:"},
        {"GroupBox3", "Lock bits (89S):"},
        {"GroupBox4", "Fuse bits (89S8253):  [checked = 1]"},
        {"GroupBox5", "Lock bits (AVR):  [checked = 0 = programmed]"},
        {"GroupBox6", "Fuse bits (AVR):  [checked = 0 = programmed]"},
    };
    for (const auto &g : groups)
        EXPECT_EQ(form.findChild<QGroupBox *>(QLatin1String(g[0]))->title(), QLatin1String(g[1]));
    EXPECT_TRUE(form.findChild<QGroupBox *>(QStringLiteral("GroupBox1"))->title().isEmpty());

    const char *const menus[][2] = {{"Chip1", "Chip"},
                                    {"Gravao1", u8"Gravação"},
                                    {"Ferramentas1", "Ferramentas"},
                                    {"Porta1", "Porta"},
                                    {"Ajuda1", "Ajuda"}};
    for (const auto &m : menus)
        EXPECT_EQ(form.findChild<QMenu *>(QLatin1String(m[0]))->title(), QString::fromUtf8(m[1]));
    const char *const entries[][2] = {
        {"menuAT89S8252", "AT89S8252 (8K)"},
        {"menuATMEGA8", "ATMEGA8/85X5 (8K)"},
        {"menuRapida", u8"Rápida"},
        {"HEXBIN1", "Converter HEX -> BIN"},
        {"BINHEX1", "Converter BIN -> HEX"},
        {"EditorHEX1", "Editor hexadecimal"},
        {"EndereoIO1", "Selecionar porta serial"},
        {"Gravao2", u8"Gravação"},
        {"Esquema1", "Esquema"},
        {"Sore1", "Sobre..."},
    };
    for (const auto &e : entries)
        EXPECT_EQ(bench.action(QLatin1String(e[0]))->text(), QString::fromUtf8(e[1]));

    EXPECT_EQ(bench.button(QStringLiteral("BitBtnCancela"))->toolTip(), str(S::CancelHint));
    EXPECT_TRUE(bench.button(QStringLiteral("CheckboxFuse5h"))->font().strikeOut());
    EXPECT_FALSE(bench.button(QStringLiteral("CheckboxFuse5l"))->font().strikeOut());
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Label2"))->text(), str(S::FuseAvrColumns));
    EXPECT_EQ(form.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->count(), 3);
    for (const char *name : {"OpenDialog1", "SaveDialog1"})
        EXPECT_NE(form.findChild<QFileDialog *>(QLatin1String(name)), nullptr) << name;
    EXPECT_FALSE(bench.button(QStringLiteral("BitBtn9"))->icon().isNull());
    EXPECT_FALSE(form.windowIcon().isNull());
}

TEST(MainWindow, fitsItsFixedClientAreaWithNothingCutOff)
{
    FormBench bench;
    TForm1 &form = bench.start();
    form.show();
    QWidget *client = form.centralWidget();
    EXPECT_EQ(client->size(), QSize(307, 526));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_LE(client->minimumSizeHint().width(), 307);
    EXPECT_LE(client->minimumSizeHint().height(), 526);
    // Every text-bearing control is at least as large as its text needs.
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(&form) || b->text().isEmpty())
            continue;
        const int textWidth = b->fontMetrics().horizontalAdvance(b->text());
        EXPECT_GE(b->width(), textWidth) << b->objectName().toStdString();
    }
    for (QGroupBox *g : form.findChildren<QGroupBox *>()) {
        const int titleWidth = g->fontMetrics().horizontalAdvance(g->title());
        EXPECT_GE(g->width(), titleWidth) << g->objectName().toStdString();
    }
}

TEST(MainWindow, statusPanelsKeepTheirFullText)
{
    FormBench bench;
    TForm1 &form = bench.start();
    form.show();
    const QString longName = QStringLiteral("sim:atmega8:/tmp/a/very/long/state/file");
    for (int panel = 0; panel < 3; ++panel) {
        form.setStatusText(panel, longName);
        EXPECT_EQ(form.statusText(panel), longName);
    }
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("StatusPanel0"))->width(), 130);
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("StatusPanel1"))->width(), 125);

    // Shown shortened, never cut off: a state by its start, a port by its end.
    auto *state = form.findChild<StatusPanel *>(QStringLiteral("StatusPanel0"));
    auto *port = form.findChild<StatusPanel *>(QStringLiteral("StatusPanel2"));
    const QChar ellipsis(0x2026);
    EXPECT_TRUE(state->shownText().startsWith(QLatin1String("sim:at")));
    EXPECT_TRUE(state->shownText().endsWith(ellipsis));
    EXPECT_LE(state->fontMetrics().horizontalAdvance(state->shownText()),
              state->contentsRect().width());
    EXPECT_TRUE(port->shownText().startsWith(ellipsis));
    EXPECT_TRUE(port->shownText().endsWith(QLatin1String("file")));
    form.setStatusText(0, QStringLiteral("Concluído"));
    EXPECT_EQ(state->shownText(), QStringLiteral("Concluído"));
}

namespace {

int paintsOf(QWidget *widget, const std::function<void()> &step)
{
    struct Counter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    step();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    widget->removeEventFilter(&counter);
    return counter.paints;
}

} // namespace

// A run sets a text at every byte but paints a few times a second: what is not painted must
// still reach a screen reader at once, and reach the screen when painting resumes.
TEST(MainWindow, statusPanelsTellEveryTextAndPaintItWhenAllowed)
{
    FormBench bench;
    TForm1 &form = bench.start();
    form.show();
    QCoreApplication::processEvents();
    auto *panel = form.findChild<StatusPanel *>(QStringLiteral("StatusPanel1"));

    panel->setPaintingHeld(true);
    EXPECT_EQ(paintsOf(panel, [&] { form.setStatusText(1, QStringLiteral("5 de 120 bytes")); }), 0);
    EXPECT_EQ(form.statusText(1), QStringLiteral("5 de 120 bytes"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Value),
              QStringLiteral("5 de 120 bytes"));

    EXPECT_GE(paintsOf(panel, [&] { panel->setPaintingHeld(false); }), 1);
    EXPECT_EQ(panel->shownText(), QStringLiteral("5 de 120 bytes"));
    // Held and released with no new text: nothing to paint again.
    EXPECT_EQ(paintsOf(panel,
                       [&] {
                           panel->setPaintingHeld(true);
                           panel->setPaintingHeld(false);
                       }),
              0);
}

TEST(MainWindow, gaugeNeverTurnsIntoABusyIndicator)
{
    FormBench bench;
    TForm1 &form = bench.start();
    auto *gauge = form.findChild<QProgressBar *>(QStringLiteral("Gauge1"));
    EXPECT_EQ(gauge->text(), QStringLiteral("0%"));
    form.setGaugeRange(0, 119);
    form.setGaugePosition(59);
    EXPECT_EQ(gauge->value(), 59);
    form.setGaugeRange(0, 0); // a one-byte image
    EXPECT_LT(gauge->minimum(), gauge->maximum());
    EXPECT_TRUE(gauge->font().bold());
}

TEST(MainWindow, controlsByNameReadAndWriteTheWidgets)
{
    FormBench bench;
    TForm1 &form = bench.start();
    form.setChecked(QStringLiteral("CheckboxFuse3l"), true);
    EXPECT_TRUE(bench.button(QStringLiteral("CheckboxFuse3l"))->isChecked());
    EXPECT_TRUE(form.isChecked(QStringLiteral("CheckboxFuse3l")));
    form.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(2);
    EXPECT_EQ(form.controlText(QStringLiteral("ComboBox1")), QStringLiteral("3"));
    form.setControlEnabled(QStringLiteral("BitBtn9"), false);
    EXPECT_FALSE(bench.button(QStringLiteral("BitBtn9"))->isEnabled());
    form.setControlEnabled(QStringLiteral("EditorHEX1"), false);
    EXPECT_FALSE(bench.action(QStringLiteral("EditorHEX1"))->isEnabled());
    EXPECT_THROW(form.setChecked(QStringLiteral("CheckBoxNothing"), true), std::invalid_argument);
    EXPECT_THROW(form.controlText(QStringLiteral("Nothing")), std::invalid_argument);
}

TEST(MainWindow, messageBoxesAnswerWithTheButtonPressed)
{
    FormBench bench;
    TForm1 &form = bench.start();
    bench.boxes.answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel};
    const int buttons = WindowSeam::Yes | WindowSeam::No | WindowSeam::Cancel;
    EXPECT_EQ(form.messageBox(QStringLiteral("Aviso"), QStringLiteral("?"),
                              WindowSeam::Icon::Question, buttons),
              WindowSeam::No);
    EXPECT_EQ(form.messageBox(QStringLiteral("Aviso"), QStringLiteral("?"),
                              WindowSeam::Icon::Question, buttons),
              WindowSeam::Yes);
    EXPECT_EQ(form.messageBox(QStringLiteral("Aviso"), QStringLiteral("?"),
                              WindowSeam::Icon::Question, buttons),
              WindowSeam::Cancel);
    EXPECT_EQ(form.messageBox(QStringLiteral("Erro"), QStringLiteral("!"),
                              WindowSeam::Icon::Warning, WindowSeam::Ok),
              WindowSeam::Ok);
    ASSERT_EQ(bench.boxes.seen.size(), 4u);
    EXPECT_EQ(bench.boxes.seen[3].title, QStringLiteral("Erro"));
    EXPECT_EQ(bench.boxes.seen[3].icon, QMessageBox::Warning);
}

TEST(MainWindow, sharedDialogsTakeTheirFiltersAndDefaultExtension)
{
    FormBench bench;
    TForm1 &form = bench.start();
    auto *open = form.findChild<QFileDialog *>(QStringLiteral("OpenDialog1"));
    auto *save = form.findChild<QFileDialog *>(QStringLiteral("SaveDialog1"));
    // The filter each command sets, and every file last.
    EXPECT_EQ(open->nameFilters(), (QStringList{QStringLiteral("Arquivos .BIN (*.bin)"),
                                                QStringLiteral("Arquivos .HEX (*.hex)"),
                                                QStringLiteral("Todos os arquivos (*)")}));
    EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("Arquivos (.BIN) (*.bin)")});
    // What the user reads in the dialog's file type list: the names alone.
    const auto shownFilters = [](QFileDialog *dialog) {
        QStringList shown;
        if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
        return shown;
    };
    EXPECT_EQ(shownFilters(open),
              (QStringList{QStringLiteral("Arquivos .BIN"), QStringLiteral("Arquivos .HEX"),
                           QStringLiteral("Todos os arquivos")}));
    EXPECT_EQ(shownFilters(save), QStringList{QStringLiteral("Arquivos (.BIN)")});
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("bin"));
    EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(open->fileMode(), QFileDialog::AnyFile);

    form.setOpenFilter(str(S::FilterHex));
    EXPECT_EQ(open->nameFilters(), (QStringList{QStringLiteral("Arquivos .HEX (*.hex)"),
                                                QStringLiteral("Todos os arquivos (*)")}));
    form.setSaveDefaultExt(QStringLiteral(".hex"));
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("hex"));
}
