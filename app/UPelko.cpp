#include "UPelko.h"

#include "DialogFilter.h"
#include "ErrorGuard.h"
#include "ProcessPriority.h"
#include "StatusPanel.h"
#include "ops/ChipErase.h"
#include "ops/ChipTable.h"
#include "ops/ConnectionTest.h"
#include "ops/ConvertCommands.h"
#include "ops/LockFuseBits.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "resources/StringTable.h"
#include "sim/PortFactory.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int kStartPauseMs = 800;
constexpr int kStartHalfClockUs = 5;
constexpr int kProgressPaintIntervalMs = 100;

// The message for a chip name on the command line that names no chip.
QString usageText(const QString &programPath)
{
    const QString crlf = QStringLiteral("\r\n");
    return str(S::UsageHeading) + crlf + crlf + QFileInfo(programPath).fileName() +
           QStringLiteral(" [") + str(S::UsageChip) + QStringLiteral("] [") + str(S::UsageFile) +
           QStringLiteral("]") + crlf + crlf + QStringLiteral("-> ") + str(S::UsageChipLine) +
           crlf + QStringLiteral("-> ") + str(S::UsageFileLine) + crlf;
}

QMessageBox::Icon qtIcon(WindowSeam::Icon icon)
{
    switch (icon) {
    case WindowSeam::Icon::NoIcon:
        return QMessageBox::NoIcon;
    case WindowSeam::Icon::Information:
        return QMessageBox::Information;
    case WindowSeam::Icon::Warning:
        return QMessageBox::Warning;
    case WindowSeam::Icon::Critical:
        return QMessageBox::Critical;
    case WindowSeam::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonPair
{
    WindowSeam::Button seam;
    QMessageBox::StandardButton qt;
};

constexpr ButtonPair kBoxButtons[] = {
    {WindowSeam::Ok, QMessageBox::Ok},
    {WindowSeam::Cancel, QMessageBox::Cancel},
    {WindowSeam::Yes, QMessageBox::Yes},
    {WindowSeam::No, QMessageBox::No},
};

} // namespace

// Marks a device operation as running for as long as it runs, and keeps the chip, memory,
// mode and port choices out of reach meanwhile: the operation reads them at every byte.
class TForm1::BusyScope
{
public:
    explicit BusyScope(TForm1 &form) : form_(form)
    {
        if (form_.busy_++ == 0) {
            form_.setChoicesEnabled(false);
            form_.setProgressPainting(false);
        }
    }
    ~BusyScope()
    {
        if (--form_.busy_ == 0) {
            form_.setChoicesEnabled(true);
            form_.setProgressPainting(true);
        }
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    TForm1 &form_;
};

TForm1::TForm1(const StartOptions &options, QWidget *parent)
    : QMainWindow(parent), clock_(options.clock ? *options.clock : ownClock_),
      settingsPath_(options.settingsPath.isEmpty()
                        ? SettingsFile::forExecutable(QCoreApplication::applicationFilePath())
                        : options.settingsPath),
      arguments_(options.arguments),
      link_(state_, clock_, *this,
            options.opener ? options.opener : PortOpener([this](const QString &name) {
                return openPort(name, clock_);
            }))
{
    setObjectName(QStringLiteral("Form1"));
    buildWindow();
    connectHandlers();
    FormCreate();
}

namespace {

// Every control with a handler, by component name: a button's click or a menu entry.
struct HandlerEntry
{
    const char *control;
    void (TForm1::*handler)();
};

constexpr HandlerEntry kHandlers[] = {
    {"RadioButton1", &TForm1::RadioButtonClick},
    {"RadioButton2", &TForm1::RadioButtonClick},
    {"BitBtnCancela", &TForm1::BitBtnCancelaClick},
    {"BitBtnGravar", &TForm1::BitBtnGravarClick},
    {"BitBtn2", &TForm1::BitBtn2Click},
    {"BitBtn3", &TForm1::BitBtn3Click},
    {"BitBtn9", &TForm1::BitBtn9Click},
    {"BitBtn7", &TForm1::BitBtn7Click},
    {"BitBtn11", &TForm1::BitBtn11Click},
    // Lock and fuse bits.
    {"BitBtn10", &TForm1::BitBtn10Click},
    {"BitBtn6", &TForm1::BitBtn6Click},
    {"BitBtn5", &TForm1::BitBtn5Click},
    {"BitBtn4", &TForm1::BitBtn4Click},
    {"BitBtn1", &TForm1::BitBtn1Click},
    {"BitBtn12", &TForm1::BitBtn12Click},
    {"BitBtn13", &TForm1::BitBtn13Click},
    {"menuAT89S8252", &TForm1::menuAT89S8252Click},
    {"menuAT89S8253", &TForm1::menuAT89S8253Click},
    {"menuAT89S53", &TForm1::menuAT89S53Click},
    {"menuAT89S52", &TForm1::menuAT89S52Click},
    {"menuAT89S51", &TForm1::menuAT89S51Click},
    {"menuATMEGA8", &TForm1::menuATMEGA8Click},
    {"menuNormal", &TForm1::menuNormalClick},
    {"menuDiferencial", &TForm1::menuDiferencialClick},
    {"menuRapida", &TForm1::menuRapidaClick},
    {"HEXBIN1", &TForm1::HEXBIN1Click},
    {"BINHEX1", &TForm1::BINHEX1Click},
    {"BitBtn8", &TForm1::BitBtn8Click},
    {"Gravao2", &TForm1::Gravao2Click},
    {"Esquema1", &TForm1::Esquema1Click},
    {"EditorHEX1", &TForm1::EditorHEX1Click},
    {"EndereoIO1", &TForm1::EndereoIO1Click},
    {"Sore1", &TForm1::Sore1Click},
};

} // namespace

// Each handler runs inside the error guard: no exception crosses the event loop.
void TForm1::connectHandlers()
{
    for (const HandlerEntry &entry : kHandlers) {
        const auto run = [this, handler = entry.handler] {
            runGuarded(*this, [this, handler] { (this->*handler)(); });
        };
        const QString name = QLatin1String(entry.control);
        if (auto *control = findChild<QAbstractButton *>(name))
            connect(control, &QAbstractButton::clicked, this, run);
        else if (auto *entryAction = findChild<QAction *>(name))
            connect(entryAction, &QAction::triggered, this, run);
        else
            throw std::logic_error("no control named " + name.toStdString());
    }
    connect(timer1_, &QTimer::timeout, this,
            [this] { runGuarded(*this, [this] { Timer1Timer(); }); });
}

TForm1::~TForm1() = default;

// ---- start-up and close -------------------------------------------------------------

void TForm1::FormCreate()
{
    state_.pendingFile.clear();
    settings_ = std::make_unique<SettingsFile>(settingsPath_);
    raiseProcessPriority();
    state_.timing.halfClockUs = kStartHalfClockUs;
    state_.mode = 0;

    // Something in the settings file's place that is no settings file is said once, and
    // left alone.
    if (!settings_->problem().isEmpty())
        messageBox(str(S::TitleWarning), settings_->problem(), Icon::Warning, Ok);
    // A settings file that cannot be written is reported and start-up goes on: the chip is
    // in force for this run, and the port must still be opened.
    if (const ChipRow *row = chipByTag(settings_->chip()))
        runGuarded(*this, [this, row] { chooseChip(*row); });

    const QString port = settings_->port();
    if (link_.OpenSerialPort(port))
        assertLinesAtStart(port);
    applyTexts();
    clock_.sleepMs(kStartPauseMs);
    commandLineStart(arguments_);
}

// A port that opens but refuses the line calls (a pseudo-terminal, for one) is no more use
// than one that does not open: it is said the same way and let go, so that the window comes
// up and another port can be chosen.
void TForm1::assertLinesAtStart(const QString &name)
{
    try {
        link_.port()->setDtr(true);
        link_.port()->setRts(true);
    } catch (const std::exception &e) {
        link_.closeSerialPort();
        setStatusText(2, QString());
        detailedMessageBox(str(S::AppTitle), str(S::PortOpenFailed),
                           str(S::PortOtherError).arg(name, QString::fromLocal8Bit(e.what())),
                           Icon::Critical, Ok);
    }
}

// A chip name and a file on the command line: the chip is chosen as its menu entry would
// choose it, and the file is programmed at once, before the other windows exist.
void TForm1::commandLineStart(const QStringList &arguments)
{
    const QString chipName = arguments.value(1);
    if (!chipName.isEmpty()) {
        if (const ChipRow *row = chipByCommandLineName(chipName))
            runGuarded(*this, [this, row] { chooseChip(*row); });
        else
            messageBox(QCoreApplication::applicationName(), usageText(arguments.value(0)),
                       Icon::NoIcon, Ok);
    }
    const QString fileName = arguments.value(2);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    state_.pendingFile = fileName;
    show();
    messageBox(str(S::TitleWarning), str(S::ResetPrompt), Icon::Warning, Ok);
    button(QStringLiteral("BitBtnGravar"))->click();
}

bool TForm1::FormCloseQuery()
{
    const bool canClose = state_.cancel && busy_ == 0;
    state_.cancel = true;
    if (!timer1_->isActive())
        timer1_->start();
    return canClose;
}

void TForm1::FormClose()
{
    timer1_->stop(); // the window is gone; nothing is left to close
    settings_.reset();
    link_.closeSerialPort();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!otherWindowsAgreeToClose()) {
        event->ignore();
        return;
    }
    bool allowed = false;
    runGuarded(*this, [&] {
        allowed = FormCloseQuery();
        if (allowed)
            FormClose();
    });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

void TForm1::Timer1Timer()
{
    close();
}

void TForm1::BitBtn7Click()
{
    close();
}

// ---- chip, memory and mode ----------------------------------------------------------

// A running operation reads the chip and mode at every byte: they wait until it has ended.
void TForm1::chooseChipEntry(int index)
{
    if (!isDeviceBusy())
        chooseChip(kChipTable[index]);
}

void TForm1::chooseModeEntry(int mode)
{
    if (!isDeviceBusy())
        chooseMode(mode);
}

void TForm1::chooseChip(const ChipRow &row)
{
    applyChipValues(row, state_);
    for (const ChipRow &entry : kChipTable)
        action(entry.entryName)->setChecked(&entry == &row);

    const ChipControls &controls = row.controls;
    setBitGroup("GroupBox3", controls.lock89S);
    setBitGroup("GroupBox4", controls.fuse8253);
    setBitGroup("GroupBox5", controls.avr);
    setBitGroup("GroupBox6", controls.avr);

    button(QStringLiteral("RadioButton1"))->setChecked(true);
    for (const char *name : {"RadioButton1", "RadioButton2"})
        button(QLatin1String(name))->setEnabled(controls.memoryButtons);

    if (!controls.diferencial)
        chooseMode(0);
    for (size_t mode = 0; mode < std::size(kModeEntries); ++mode)
        action(kModeEntries[mode])->setEnabled(mode != 1 || controls.diferencial);

    if (settings_)
        settings_->setChip(row.tag);
}

void TForm1::setBitGroup(const char *groupName, bool enabled)
{
    auto *group = findChild<QGroupBox *>(QLatin1String(groupName));
    const auto controls = group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        control->setEnabled(enabled);
        if (auto *box = qobject_cast<QCheckBox *>(control); box && !enabled)
            box->setChecked(false);
    }
}

void TForm1::chooseMode(int mode)
{
    state_.mode = quint8(mode);
    for (size_t i = 0; i < std::size(kModeEntries); ++i)
        action(kModeEntries[i])->setChecked(int(i) == mode);
}

void TForm1::RadioButtonClick()
{
    if (!isDeviceBusy())
        ApplyMemorySelection();
}

void TForm1::ApplyMemorySelection()
{
    state_.targetCode =
        memoryTargetCode(state_.targetCode, button(QStringLiteral("RadioButton2"))->isChecked());
}

void TForm1::setChoicesEnabled(bool enabled)
{
    for (const char *menu : {"Chip1", "Gravao1", "Porta1"})
        findChild<QMenu *>(QLatin1String(menu))->menuAction()->setEnabled(enabled);
    memoryChoice_->setEnabled(enabled);
}

// ---- device operations and tools ----------------------------------------------------

// One device operation at a time: a second one started from the first one's event
// processing would drive the lines in the middle of its instructions.
template <typename Operation> void TForm1::runDeviceOperation(Operation &&operation)
{
    if (busy_ > 0)
        return;
    BusyScope busy(*this);
    operation();
}

void TForm1::BitBtnCancelaClick()
{
    state_.cancel = true;
}

void TForm1::BitBtnGravarClick()
{
    setFocus();
    runDeviceOperation([this] { ProgramAndVerify(link_, *this); });
}

void TForm1::BitBtn2Click()
{
    runDeviceOperation([this] { ReadToFile(link_, *this); });
}

void TForm1::BitBtn3Click()
{
    runDeviceOperation([this] { CompareWithFile(link_, *this); });
}

void TForm1::BitBtn9Click()
{
    runDeviceOperation([this] { ChipErase(link_, *this); });
}

void TForm1::BitBtn11Click()
{
    runDeviceOperation([this] { TestConnectionExplained(link_, *this); });
}

// ---- lock and fuse bits -------------------------------------------------------------

void TForm1::BitBtn10Click()
{
    runDeviceOperation([this] { WriteLock89S(link_, *this); });
}

void TForm1::BitBtn6Click()
{
    runDeviceOperation([this] { ReadLockAvr(link_, *this); });
}

void TForm1::BitBtn5Click()
{
    runDeviceOperation([this] { WriteLockAvr(link_, *this); });
}

void TForm1::BitBtn4Click()
{
    runDeviceOperation([this] { ReadFuseAvr(link_, *this); });
}

void TForm1::BitBtn1Click()
{
    runDeviceOperation([this] { WriteFuseAvr(link_, *this); });
}

void TForm1::BitBtn12Click()
{
    runDeviceOperation([this] { ReadFuse8253(link_, *this); });
}

void TForm1::BitBtn13Click()
{
    runDeviceOperation([this] { WriteFuse8253(link_, *this); });
}

// ---- tools --------------------------------------------------------------------------

void TForm1::HEXBIN1Click()
{
    HexToBinCommand(*this);
}

void TForm1::BINHEX1Click()
{
    BinToHexCommand(*this);
}

// ---- the window seam ----------------------------------------------------------------

void TForm1::setStatusText(int panel, const QString &text)
{
    panels_[panel]->setText(text);
}

void TForm1::setStatusAbridged(int panel, const QString &shown, const QString &sentence)
{
    panels_[panel]->setText(shown, sentence);
}

QString TForm1::statusText(int panel) const
{
    return panels_[panel]->text();
}

void TForm1::setGaugeRange(int minimum, int maximum)
{
    // An empty range would turn the bar into a busy indicator.
    gauge_->setRange(minimum, std::max(maximum, minimum + 1));
}

void TForm1::setGaugePosition(int position)
{
    gauge_->setValue(position);
}

// A run changes the gauge and the texts at every byte; painting them each time would cost
// more than the chip's own delays under X, and each painting costs about a millisecond. They
// are painted ten times a second instead, as often as a reader can follow a count, and once
// more when the run ends; events are still processed at every call.
void TForm1::processEvents()
{
    if (busy_ == 0 || paintClock_.elapsed() < kProgressPaintIntervalMs) {
        QCoreApplication::processEvents();
        return;
    }
    setProgressPainting(true);
    QCoreApplication::processEvents();
    setProgressPainting(false);
}

// Only the count changes at every byte. The state text changes a few times a run, and each
// change (the blank a repeated test starts with included) must reach the screen.
void TForm1::setProgressPainting(bool on)
{
    gauge_->setUpdatesEnabled(on);
    panels_[1]->setPaintingHeld(!on);
    paintClock_.restart();
}

// A box or a file dialog in the middle of a run shows the texts that led to it.
int TForm1::execShowingProgress(QDialog &dialog)
{
    if (busy_ > 0)
        setProgressPainting(true);
    const int result = dialog.exec();
    if (busy_ > 0)
        setProgressPainting(false);
    return result;
}

int TForm1::messageBox(const QString &title, const QString &text, Icon icon, int buttons,
                       int defaultButton)
{
    return showBox(title, text, QString(), icon, buttons, defaultButton);
}

int TForm1::detailedMessageBox(const QString &title, const QString &text, const QString &detail,
                               Icon icon, int buttons)
{
    return showBox(title, text, detail, icon, buttons, 0);
}

int TForm1::choiceBox(const QString &title, const QString &text, Icon icon,
                      const std::vector<Choice> &choices, int defaultButton)
{
    int buttons = 0;
    for (const Choice &choice : choices)
        buttons |= choice.button;
    return showBox(title, text, QString(), icon, buttons, defaultButton, choices);
}

int TForm1::showBox(const QString &title, const QString &text, const QString &detail, Icon icon,
                    int buttons, int defaultButton, const std::vector<Choice> &captions)
{
    QMessageBox::StandardButtons qtButtons;
    for (const ButtonPair &pair : kBoxButtons)
        if (buttons & pair.seam)
            qtButtons |= pair.qt;
    QMessageBox box(qtIcon(icon), title, text, qtButtons, this);
    box.setDetailedText(detail);
    for (const Choice &choice : captions)
        for (const ButtonPair &pair : kBoxButtons)
            if (choice.button == pair.seam)
                box.button(pair.qt)->setText(choice.caption);
    for (const ButtonPair &pair : kBoxButtons)
        if (defaultButton == pair.seam)
            box.setDefaultButton(pair.qt);
    const int answer = execShowingProgress(box);
    for (const ButtonPair &pair : kBoxButtons)
        if (answer == pair.qt)
            return pair.seam;
    return (buttons & Cancel) ? Cancel : Ok;
}

void TForm1::setOpenFilter(const QString &filter)
{
    // Toolchains name HEX files many ways (.ihx, .eep); any file may be opened.
    openDialog_->setNameFilter(qtNameFilters(filter + QLatin1Char('|') + str(S::FilterAllFiles)));
}

QString TForm1::openFileName()
{
    if (execShowingProgress(*openDialog_) != QDialog::Accepted)
        return {};
    return openDialog_->selectedFiles().value(0);
}

void TForm1::setSaveFilter(const QString &filter)
{
    saveDialog_->setNameFilter(qtNameFilters(filter));
}

void TForm1::setSaveDefaultExt(const QString &extension)
{
    QString suffix = extension;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    saveDialog_->setDefaultSuffix(suffix);
}

QString TForm1::saveFileName()
{
    if (execShowingProgress(*saveDialog_) != QDialog::Accepted)
        return {};
    return saveDialog_->selectedFiles().value(0);
}

bool TForm1::isChecked(const QString &name) const
{
    return button(name)->isChecked();
}

void TForm1::setChecked(const QString &name, bool checked)
{
    button(name)->setChecked(checked);
}

QString TForm1::controlText(const QString &name) const
{
    QObject *control = findChild<QObject *>(name);
    if (auto *list = qobject_cast<QComboBox *>(control))
        return list->currentText();
    if (auto *b = qobject_cast<QAbstractButton *>(control))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(control))
        return l->text();
    throw std::invalid_argument("no text control named " + name.toStdString());
}

void TForm1::setControlEnabled(const QString &name, bool enabled)
{
    QObject *control = findChild<QObject *>(name);
    if (auto *w = qobject_cast<QWidget *>(control))
        w->setEnabled(enabled);
    else if (auto *a = qobject_cast<QAction *>(control))
        a->setEnabled(enabled);
    else
        throw std::invalid_argument("no control named " + name.toStdString());
}

QAction *TForm1::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name));
}

QAbstractButton *TForm1::button(const QString &name) const
{
    if (auto *b = findChild<QAbstractButton *>(name))
        return b;
    throw std::invalid_argument("no button named " + name.toStdString());
}
