#include "resources/StringTable.h"
#include "tests/app/ModalBoxes.h"
#include "windows/JpegImage.h"
#include "windows/UAjuda.h"
#include "windows/UEndIO.h"
#include "windows/USplash.h"
#include "windows/uEditHex.h"
#include "windows/uEsquema.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// clang-format off
const char *const kHelpLines[] = {
    "",
    "Vevazeze ZIR para microcontroladores da família Atmel 89S e Atmega8, Atmega8515 e Atmega8535",
    "",
    "",
    "-GRAVAÇÃO-",
    "Modo Normal: O arquivo é byte a byte gravado e verificado no chip, se ocorre algum erro na gravação o programa tenta",
    "corrigir gravando o byte novamente com velocidade de comunicação mais baixa.",
    "Modo Diferencial: O arquivo é comprado com os dados gravados no chip, depois é feita a gravação apenas dos bytes",
    "diferentes. (OBS: Modo disponível apenas para AT89S8252/S53).",
    "Modo Rápido: Igual ao Modo Normal, mas somente os primeiros 15 bytes são verificados se foram gravados corretamente.",
    "",
    "-LOCK BITS (89S)-",
    "1: Desabilita o uso de instruções MOVC executadas em memória externa para ler bytes da memória interna, e desabilita",
    "gravação da memória interna.",
    "2: Igual ao 1, e também desabilita a leitura da memória de programa interna.",
    "3: Igual ao 2, e também desabilita a execução de programas em memória externa.",
    "- Depois que algum Lock Bit foi ativado, o único modo de destravar é limpando a memória.",
    "- Em alguns microcontroladores é necessário desligar e ligar a alimentação após limpar os lock bits.",
    "",
    "-LOCK BITS (AVR)-",
    "Quando um lockbit está selecionado, significa que ele está programado (está em zero).",
    "Cuidado para não ativar algum lockbit que desabilita a comunicação ISP.",
    "",
    "-FUSE BITS (AVR)-",
    "Quando um fusebit está selecionado, significa que ele está programado (está em zero).",
    "Os fusebits não são limpos pelo botão de apagar memória.",
    "",
    "-LIMPAR MEMÓRIA-",
    "Todas as memórias internas (flash, eeprom) e os Lock Bits serão apagados.",
    "",
    "-PARÂMETROS-",
    "A utilização dos parâmetros possibilita chamar o Pelko a partir de outros programas.",
    "O programa aceita dois parâmetros para gravar a memória de programa pela linha de comando:",
    "1: Informa o tipo do chip a ser gravado. Os valores podem ser: s8252, s8253, s51, s52, s53 ou atmega8.",
    "2: Informa o nome do arquivo a ser gravado. O programa iniciará a gravação do arquivo imediatamente.",
    "Ex: Pelko.exe s53 arquivo.bin",
    "",
    "-FERRAMENTAS-",
    "Conversor de arquivos entre os formatos HEX (Intel-HEX com endereçamento 16bits) e BIN (arquivo binário).",
    "Editor hexadecimal para arquivos. Permite fazer a edição de bytes nos arquivos, geralmente no formato .BIN.",
    "",
    "** OBS **",
    "Deixe a chave de Reset aberta (1) para o microcontrolador ficar no modo de gravação, e fechada (0) para ele executar o programa gravado.",
    "No caso dos AVR é o contrário: Reset fechada (0) para o microcontrolador ficar no modo de gravação, e aberta (1) para ele executar o programa gravado.",
    "Pulsar a chave de Reset do microcontrolador se ele não iniciar a gravação/leitura e tentar novamente.",
    "Verifique se o cristal esta oscilando e se a alimentação está estável, com capacitores para filtrar os 5V.",
    "No caso do Atmega8/85X5 que vem de fábrica com o oscilador interno ligado, não é necessário cristal.",
    "",
    "* AT89S8253 e ATMEGA8/85X5 *",
    "Na gravação da memória Flash, a memória EEprom também será apagada.",
};
// clang-format on

} // namespace

TEST(HelpWindow, showsTheFiftyLinesOfTheHelpTextReadOnly)
{
    TFormAjuda help;
    auto *memo = help.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    QStringList expected;
    for (const char *line : kHelpLines)
        expected << QString::fromUtf8(line);
    ASSERT_EQ(expected.size(), 50);
    // Each line ends with a line break, so the last one is followed by an empty remainder.
    QStringList shown = memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.takeLast(), QString());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(str(S::HelpText).endsWith(QStringLiteral("EEprom também será apagada.\r\n")));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Ajuda"));
    EXPECT_EQ(help.size(), QSize(594, 411));
}

TEST(WiringWindow, decodesThePictureWithLibjpegAtItsDesignedSize)
{
    const QImage picture = TForm3::picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(800, 581));
    // A schematic: mostly white paper, with black ink on it.
    EXPECT_EQ(QColor(picture.pixel(2, 2)), QColor(Qt::white));
    int dark = 0;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            dark += qGray(picture.pixel(x, y)) < 64;
    EXPECT_GT(dark, 500);

    TForm3 window;
    EXPECT_EQ(window.size(), QSize(797, 581));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("esquema de ligação"));
    auto *image = window.findChild<QLabel *>(QStringLiteral("Image1"));
    EXPECT_EQ(image->geometry(), QRect(0, 0, 800, 581));
    auto *note = window.findChild<QLabel *>(QStringLiteral("Label1"));
    EXPECT_EQ(note->geometry(), QRect(8, 24, 329, 185));
    EXPECT_EQ(note->text(), QStringLiteral("Alimentar o circuito com 5V\n"
                                           "Usar capacitor de 100uF entre 5V e terra\n"
                                           "Confira no datasheet os pinos correspondentes para o "
                                           "Atmega"));
}

TEST(WiringWindow, dataThatIsNoJpegGivesANullImageAndACutOneNoCrash)
{
    for (const QByteArray &bad :
         {QByteArray(), QByteArray("not a picture"), QByteArray("\xFF\xD8\xFF\xE0garbage", 11)})
        EXPECT_TRUE(decodeJpeg(bad).isNull());
    QFile file(QStringLiteral(":/wiring/esquema.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage cut = decodeJpeg(file.readAll().left(int(file.size() / 2)));
    EXPECT_TRUE(cut.isNull() || cut.size() == QSize(800, 581));
}

TEST(Splash, saysAguardeOnABevelledPanel)
{
    TSplash splash;
    splash.showNow();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.size(), QSize(203, 59));
    auto *panel = splash.findChild<QLabel *>(QStringLiteral("Panel1"));
    EXPECT_EQ(panel->text(), QStringLiteral("aguarde..."));
    EXPECT_EQ(panel->geometry(), QRect(1, 1, 201, 57));
    EXPECT_EQ(panel->lineWidth(), 4);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}

namespace {

// The port dialog with a scripted port list and a record of what it chose.
class PortDialogTest : public ::testing::Test
{
protected:
    PortDialogTest()
        : dialog({[this] { return busy; }, [this](const QString &name) { chosen << name; },
                  [this] { return ports; }})
    {
        combo = dialog.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    }
    void press(const char *name) { dialog.findChild<QPushButton *>(QLatin1String(name))->click(); }

    bool busy = false;
    QStringList ports{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    QStringList chosen;
    ModalBoxes boxes;
    TEndIO dialog;
    QComboBox *combo = nullptr;
};

} // namespace

TEST_F(PortDialogTest, everyOpeningStartsEmptyWithAFreshList)
{
    EXPECT_EQ(dialog.windowTitle(), str(S::PortDialogCaption));
    EXPECT_EQ(dialog.size(), QSize(243, 84));
    dialog.EndereoIO1Click();
    combo->setCurrentIndex(1);
    ports =
        QStringList{QStringLiteral("ttyACM0"), QStringLiteral("ttyS4"), QStringLiteral("ttyS1")};

    dialog.EndereoIO1Click(); // again while open

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(combo->currentText(), QString());
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
        listed << combo->itemText(i);
    EXPECT_EQ(listed, ports); // the library's order, unsorted
}

TEST_F(PortDialogTest, okWithAnEmptyTextSaysSoAndStaysOpen)
{
    dialog.EndereoIO1Click();
    press("BitBtn1");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Erro"));
    EXPECT_EQ(boxes.seen[0].text,
              QStringLiteral("Escolha ou digite a porta serial conectada no gravador"));
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(PortDialogTest, aTypedNamePassesExactlyAsTyped)
{
    dialog.EndereoIO1Click();
    const QString typed = QStringLiteral(" Com3 ");
    combo->lineEdit()->setText(typed);
    press("BitBtn1");
    EXPECT_EQ(chosen, QStringList{typed});
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PortDialogTest, cancelAndEscapeChooseNothing)
{
    dialog.EndereoIO1Click();
    combo->setCurrentIndex(0);
    press("BitBtn2");
    EXPECT_FALSE(dialog.isVisible());

    dialog.EndereoIO1Click();
    combo->setCurrentIndex(1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(PortDialogTest, refusesToSwitchPortsWhileAnOperationRuns)
{
    dialog.EndereoIO1Click();
    combo->setCurrentIndex(1);
    busy = true;
    press("BitBtn1");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, str(S::PortChangeWaits));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    busy = false;
    press("BitBtn1");
    EXPECT_EQ(chosen, QStringList{QStringLiteral("ttyUSB0")});
}

// Typed key by key as a user types, then Enter: neither the completer nor the list may
// swap the name for a listed one that differs only in case.
TEST_F(PortDialogTest, aNameDifferingFromAListedOneInCaseIsKeptAsTyped)
{
    ports = QStringList{QStringLiteral("ttyS0"), QStringLiteral("COM1")};
    for (const QString &typed : {QStringLiteral("ttys0"), QStringLiteral("com1")}) {
        SCOPED_TRACE(typed.toStdString());
        chosen.clear();
        dialog.EndereoIO1Click();
        for (const QChar c : typed) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(combo->lineEdit(), &key);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &enter);
        EXPECT_EQ(chosen, QStringList{typed});
    }
}

// What a screen reader lists as the program's windows: each with a window role and its title.
TEST(TopLevelWindows, reachAssistiveToolsAsWindowsNamedByTheirTitles)
{
    TFormAjuda help;
    TForm3 wiring;
    TSplash splash;
    TEndIO port(PortChoice{});
    TFormEditHex editor;
    const std::pair<QWidget *, QString> windows[] = {
        {&help, QStringLiteral("Ajuda")},        {&wiring, QStringLiteral("esquema de ligação")},
        {&splash, str(S::SplashName)},           {&port, QStringLiteral("Selecionar porta serial")},
        {&editor, QStringLiteral("Editor HEX")},
    };
    for (const auto &[window, title] : windows) {
        SCOPED_TRACE(window->metaObject()->className());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->role() == QAccessible::Window || face->role() == QAccessible::Dialog)
            << face->role();
        EXPECT_EQ(face->text(QAccessible::Name), title);
    }
}
