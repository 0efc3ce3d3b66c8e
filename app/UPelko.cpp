#include "UPelko.h"

#include "ChipTable.h"
#include "DialogFilter.h"
#include "ErrorGuard.h"
#include "Glyphs.h"
#include "ProcessPriority.h"
#include "StatusPanel.h"
#include "ops/ChipErase.h"
#include "ops/ConnectionTest.h"
#include "ops/ConvertCommands.h"
#include "resources/StringTable.h"
#include "sim/PortFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int kClientWidth = 307;
constexpr int kClientHeight = 526;
constexpr int kTitleBandHeight = 20;
// Panels 0 and 1; the port's panel takes what the 307 pixels leave (about 50).
constexpr int kPanelWidths[] = {130, 125};
constexpr int kCloseTickMs = 100;
constexpr int kStartPauseMs = 800;
constexpr int kStartHalfClockUs = 5;
constexpr qreal kSmallestPointSize = 6.0;
constexpr qreal kTitleBandGrowth = 2.0; // points over the window's font

// A check box of a bit group and its place in the group's grid.
struct BoxPlace
{
    const char *name;
    S text;
    int row;
    int column;
};

constexpr BoxPlace kFuse8253Boxes[] = {
    {"CheckBoxFuse891", S::Fuse1, 0, 0},
    {"CheckBoxFuse892", S::Fuse2, 1, 0},
    {"CheckBoxFuse893", S::Fuse3, 0, 1},
    {"CheckBoxFuse894", S::Fuse4, 1, 1},
};

constexpr BoxPlace kLockAvrBoxes[] = {
    {"CheckBoxLock5", S::BLB12, 0, 0}, {"CheckBoxLock4", S::BLB11, 1, 0},
    {"CheckBoxLock3", S::BLB02, 0, 1}, {"CheckBoxLock2", S::BLB01, 1, 1},
    {"CheckBoxLock1", S::LB2, 0, 2},   {"CheckBoxLock0", S::LB1, 1, 2},
};

// High byte on the left, low byte on the right, bit 7 at the top; row 0 holds the label.
constexpr BoxPlace kFuseAvrBoxes[] = {
    {"CheckboxFuse7h", S::Fuse7h, 1, 0}, {"CheckboxFuse7l", S::Fuse7l, 1, 1},
    {"CheckboxFuse6h", S::Fuse6h, 2, 0}, {"CheckboxFuse6l", S::Fuse6l, 2, 1},
    {"CheckboxFuse5h", S::Fuse5h, 3, 0}, {"CheckboxFuse5l", S::Fuse5l, 3, 1},
    {"CheckboxFuse4h", S::Fuse4h, 4, 0}, {"CheckboxFuse4l", S::Fuse4l, 4, 1},
    {"CheckboxFuse3h", S::Fuse3h, 5, 0}, {"CheckboxFuse3l", S::Fuse3l, 5, 1},
    {"CheckboxFuse2h", S::Fuse2h, 6, 0}, {"CheckboxFuse2l", S::Fuse2l, 6, 1},
    {"CheckboxFuse1h", S::Fuse1h, 7, 0}, {"CheckboxFuse1l", S::Fuse1l, 7, 1},
    {"CheckboxFuse0h", S::Fuse0h, 8, 0}, {"CheckboxFuse0l", S::Fuse0l, 8, 1},
};

// Shown struck out: clearing it locks the chip out of serial programming.
constexpr const char *kStruckOutBox = "CheckboxFuse5h";

// Every other text of the window, by component name.
struct ControlText
{
    const char *name;
    S text;
};

constexpr ControlText kControlTexts[] = {
    {"Label1", S::AppTitle},
    {"RadioButton1", S::MemFlash},
    {"RadioButton2", S::MemEeprom},
    {"BitBtnCancela", S::ButtonCancel},
    {"BitBtnGravar", S::ButtonWrite},
    {"BitBtn2", S::ButtonRead},
    {"BitBtn3", S::ButtonCompare},
    {"GroupBox2", S::GroupFlashEeprom},
    {"BitBtn9", S::ButtonErase},
    {"GroupBox3", S::GroupLock89S},
    {"BitBtn10", S::ButtonWrite},
    {"GroupBox4", S::GroupFuse8253},
    {"BitBtn12", S::ButtonRead},
    {"BitBtn13", S::ButtonWrite},
    {"GroupBox5", S::GroupLockAvr},
    {"BitBtn6", S::ButtonRead},
    {"BitBtn5", S::ButtonWrite},
    {"GroupBox6", S::GroupFuseAvr},
    {"Label2", S::FuseAvrColumns},
    {"BitBtn4", S::ButtonRead},
    {"BitBtn1", S::ButtonWrite},
    {"BitBtn7", S::ButtonExit},
    {"BitBtn11", S::ButtonTestConnection},
    {"BitBtn8", S::ButtonHelp},
    {"Chip1", S::MenuChip},
    {"Gravao1", S::MenuMode},
    {"menuNormal", S::ModeNormal},
    {"menuDiferencial", S::ModeDiferencial},
    {"menuRapida", S::ModeRapida},
    {"Ferramentas1", S::MenuTools},
    {"HEXBIN1", S::ToolHexToBin},
    {"BINHEX1", S::ToolBinToHex},
    {"EditorHEX1", S::ToolHexEditor},
    {"Porta1", S::MenuPort},
    {"EndereoIO1", S::PortSelect},
    {"Ajuda1", S::MenuHelp},
    {"Gravao2", S::HelpProgramming},
    {"Esquema1", S::HelpWiring},
    {"Sore1", S::HelpAbout},
};

// The "Gravação" entries, by mode number.
constexpr const char *kModeEntries[] = {"menuNormal", "menuDiferencial", "menuRapida"};

struct ButtonPlace
{
    const char *name;
    Glyph glyph;
};

QPushButton *makeButton(const ButtonPlace &place, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(place.name));
    button->setIcon(glyphIcon(place.glyph));
    button->setIconSize(QSize(16, 16));
    button->setAutoDefault(false);
    return button;
}

// A frameless row of widgets side by side.
QHBoxLayout *plainRow(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

QGroupBox *makeGroup(const char *name, QWidget *parent)
{
    auto *group = new QGroupBox(parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

template <size_t N> void addBoxes(const BoxPlace (&places)[N], QGridLayout *grid, QWidget *group)
{
    for (const BoxPlace &place : places) {
        auto *box = new QCheckBox(group);
        box->setObjectName(QLatin1String(place.name));
        grid->addWidget(box, place.row, place.column);
    }
}

void tighten(QGridLayout *grid)
{
    grid->setContentsMargins(6, 0, 6, 3);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
}

// A button of a bit group and its cell in the group's grid.
struct GridButton
{
    ButtonPlace place;
    int row;
    int column;
    int rowSpan;
};

// A bit group of check boxes in columns and two buttons right of them.
template <size_t N>
QGroupBox *buildBitGroup(const char *name, const BoxPlace (&boxes)[N],
                         const GridButton (&buttons)[2])
{
    QGroupBox *group = makeGroup(name, nullptr);
    auto *grid = new QGridLayout(group);
    tighten(grid);
    addBoxes(boxes, grid, group);
    grid->setColumnStretch(buttons[0].column - 1, 1);
    for (const GridButton &b : buttons)
        grid->addWidget(makeButton(b.place, group), b.row, b.column, b.rowSpan, 1);
    return group;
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
        if (form_.busy_++ == 0)
            form_.setChoicesEnabled(false);
    }
    ~BusyScope()
    {
        if (--form_.busy_ == 0)
            form_.setChoicesEnabled(true);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    TForm1 &form_;
};

TForm1::TForm1(const StartOptions &options, QWidget *parent)
    : QMainWindow(parent), clock_(options.clock ? *options.clock : ownClock_),
      settingsPath_(options.settingsPath.isEmpty()
                        ? SettingsFile::besideExecutable(QCoreApplication::applicationFilePath())
                        : options.settingsPath),
      link_(state_, clock_, *this,
            options.opener ? options.opener : PortOpener([this](const QString &name) {
                return openPort(name, clock_);
            }))
{
    setObjectName(QStringLiteral("Form1"));
    buildWindow();
    FormCreate();
}

TForm1::~TForm1() = default;

// ---- building the window ------------------------------------------------------------

void TForm1::buildWindow()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(applicationIcon());

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *title = new QLabel(central);
    title->setObjectName(QStringLiteral("Label1"));
    title->setAlignment(Qt::AlignCenter);
    title->setFixedHeight(kTitleBandHeight);
    title->setAutoFillBackground(true);
    QPalette band = title->palette();
    band.setColor(QPalette::Window, Qt::white);
    band.setColor(QPalette::WindowText, Qt::black);
    title->setPalette(band);
    outer->addWidget(title);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(4, 2, 4, 3);
    body->setSpacing(1);
    body->addWidget(buildMemoryGroup());
    body->addWidget(buildEraseAndLockRow());
    body->addWidget(buildFuse8253Group());
    body->addWidget(buildLockAvrGroup());
    body->addWidget(buildFuseAvrGroup());
    body->addStretch(1);
    body->addWidget(buildBottomRow());
    outer->addLayout(body);
    outer->addWidget(buildStatusBar());
    setCentralWidget(central);

    buildMenus();
    buildDialogs();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(kCloseTickMs);
    connect(timer1_, &QTimer::timeout, this,
            [this] { runGuarded(*this, [this] { Timer1Timer(); }); });
    fixClientArea();
}

QWidget *TForm1::buildMemoryGroup()
{
    QGroupBox *group = makeGroup("GroupBox1", nullptr);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(6, 3, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);

    // The memory buttons sit in a frameless holder so that a running operation can take
    // them out of reach without touching the states the chip entries gave them.
    memoryChoice_ = new QWidget(group);
    memoryChoice_->setObjectName(QStringLiteral("MemoryChoice"));
    auto *choice = new QHBoxLayout(memoryChoice_);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(12);
    for (const char *name : {"RadioButton1", "RadioButton2"}) {
        auto *radio = new QRadioButton(memoryChoice_);
        radio->setObjectName(QLatin1String(name));
        choice->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this,
                [this] { runGuarded(*this, [this] { RadioButtonClick(); }); });
    }
    memoryChoice_->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->setChecked(true);
    choice->addStretch(1);
    grid->addWidget(memoryChoice_, 0, 0, 1, 2);

    QPushButton *cancel = makeButton({"BitBtnCancela", Glyph::Cancel}, group);
    connect(cancel, &QPushButton::clicked, this,
            [this] { runGuarded(*this, [this] { BitBtnCancelaClick(); }); });
    grid->addWidget(cancel, 0, 2, Qt::AlignRight);

    const ButtonPlace actions[] = {
        {"BitBtnGravar", Glyph::Write}, {"BitBtn2", Glyph::Read}, {"BitBtn3", Glyph::Compare}};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(makeButton(actions[i], group), 1, i);
        grid->setColumnStretch(i, 1);
    }

    gauge_ = new QProgressBar(group);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setFixedHeight(18);
    QFont bold; // only the weight: the size follows the window's font
    bold.setBold(true);
    gauge_->setFont(bold);
    QPalette navy = gauge_->palette();
    navy.setColor(QPalette::Highlight, QColor(0, 0, 128));
    navy.setColor(QPalette::HighlightedText, Qt::white);
    gauge_->setPalette(navy);
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    grid->addWidget(gauge_, 2, 0, 1, 3);
    return group;
}

QWidget *TForm1::buildEraseAndLockRow()
{
    auto *row = new QWidget;
    QHBoxLayout *layout = plainRow(row);

    QGroupBox *erase = makeGroup("GroupBox2", row);
    auto *eraseLayout = new QHBoxLayout(erase);
    eraseLayout->setContentsMargins(6, 0, 6, 3);
    QPushButton *eraseButton = makeButton({"BitBtn9", Glyph::Erase}, erase);
    connect(eraseButton, &QPushButton::clicked, this,
            [this] { runGuarded(*this, [this] { BitBtn9Click(); }); });
    eraseLayout->addWidget(eraseButton);
    layout->addWidget(erase);

    QGroupBox *lock = makeGroup("GroupBox3", row);
    auto *lockLayout = new QHBoxLayout(lock);
    lockLayout->setContentsMargins(6, 0, 6, 3);
    lockLayout->setSpacing(6);
    auto *level = new QComboBox(lock);
    level->setObjectName(QStringLiteral("ComboBox1"));
    level->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    lockLayout->addWidget(level);
    lockLayout->addWidget(makeButton({"BitBtn10", Glyph::Write}, lock), 1);
    layout->addWidget(lock, 1);
    return row;
}

QWidget *TForm1::buildFuse8253Group()
{
    // Ler and Gravar side by side, each as tall as both rows of boxes.
    const GridButton buttons[] = {{{"BitBtn12", Glyph::Read}, 0, 3, 2},
                                  {{"BitBtn13", Glyph::Write}, 0, 4, 2}};
    return buildBitGroup("GroupBox4", kFuse8253Boxes, buttons);
}

QWidget *TForm1::buildLockAvrGroup()
{
    // Ler above Gravar, at the right.
    const GridButton buttons[] = {{{"BitBtn6", Glyph::Read}, 0, 4, 1},
                                  {{"BitBtn5", Glyph::Write}, 1, 4, 1}};
    return buildBitGroup("GroupBox5", kLockAvrBoxes, buttons);
}

QWidget *TForm1::buildFuseAvrGroup()
{
    QGroupBox *group = makeGroup("GroupBox6", nullptr);
    auto *grid = new QGridLayout(group);
    tighten(grid);
    auto *columns = new QLabel(group);
    columns->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(columns, 0, 0, 1, 2);
    addBoxes(kFuseAvrBoxes, grid, group);
    if (auto *spien = group->findChild<QCheckBox *>(QLatin1String(kStruckOutBox))) {
        QFont struck;
        struck.setStrikeOut(true);
        spien->setFont(struck);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    buttons->addWidget(makeButton({"BitBtn4", Glyph::Read}, group));
    buttons->addWidget(makeButton({"BitBtn1", Glyph::Write}, group));
    grid->addLayout(buttons, 9, 0, 1, 2);
    return group;
}

QWidget *TForm1::buildBottomRow()
{
    auto *row = new QWidget;
    QHBoxLayout *layout = plainRow(row);
    QPushButton *exit = makeButton({"BitBtn7", Glyph::Exit}, row);
    connect(exit, &QPushButton::clicked, this,
            [this] { runGuarded(*this, [this] { BitBtn7Click(); }); });
    QPushButton *test = makeButton({"BitBtn11", Glyph::Connect}, row);
    connect(test, &QPushButton::clicked, this,
            [this] { runGuarded(*this, [this] { BitBtn11Click(); }); });
    QPushButton *help = makeButton({"BitBtn8", Glyph::Help}, row);
    layout->addWidget(exit, 2);
    layout->addWidget(test, 3);
    layout->addWidget(help, 2);
    return row;
}

// A plain row of panels: QStatusBar's own spacing would cost the fixed client area rows.
QWidget *TForm1::buildStatusBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("StatusBar1"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        // A port name is told apart by its end ("…ttyUSB1"), the other texts by their start.
        panels_[i] = i == 2 ? new StatusPanel(Qt::AlignHCenter, Qt::ElideLeft, bar)
                            : new StatusPanel(Qt::AlignLeft, Qt::ElideRight, bar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    panels_[0]->setFixedWidth(kPanelWidths[0]);
    panels_[1]->setFixedWidth(kPanelWidths[1]);
    layout->addWidget(panels_[0]);
    layout->addWidget(panels_[1]);
    layout->addWidget(panels_[2], 1);
    return bar;
}

void TForm1::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto addMenu = [bar](const char *name) {
        QMenu *menu = bar->addMenu(QString());
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    auto addEntry = [this](QMenu *menu, const char *name, void (TForm1::*handler)()) {
        QAction *entry = menu->addAction(QString());
        entry->setObjectName(QLatin1String(name));
        if (handler)
            connect(entry, &QAction::triggered, this, [this, handler] {
                runGuarded(*this, [this, handler] { (this->*handler)(); });
            });
        return entry;
    };

    // The chip entries, in table order.
    void (TForm1::*const chipHandlers[])() = {
        &TForm1::menuAT89S8252Click, &TForm1::menuAT89S8253Click, &TForm1::menuAT89S53Click,
        &TForm1::menuAT89S52Click,   &TForm1::menuAT89S51Click,   &TForm1::menuATMEGA8Click};
    static_assert(std::size(chipHandlers) == std::size(kChipTable), "one handler per chip entry");
    QMenu *chip = addMenu("Chip1");
    for (size_t i = 0; i < std::size(kChipTable); ++i)
        addEntry(chip, kChipTable[i].entryName, chipHandlers[i])->setCheckable(true);
    action(kChipTable[0].entryName)->setChecked(true);

    void (TForm1::*const modeHandlers[])() = {
        &TForm1::menuNormalClick, &TForm1::menuDiferencialClick, &TForm1::menuRapidaClick};
    QMenu *mode = addMenu("Gravao1");
    for (size_t i = 0; i < std::size(kModeEntries); ++i)
        addEntry(mode, kModeEntries[i], modeHandlers[i])->setCheckable(true);
    action(kModeEntries[0])->setChecked(true);

    QMenu *tools = addMenu("Ferramentas1");
    addEntry(tools, "HEXBIN1", &TForm1::HEXBIN1Click);
    addEntry(tools, "BINHEX1", &TForm1::BINHEX1Click);
    addEntry(tools, "EditorHEX1", nullptr);

    addEntry(addMenu("Porta1"), "EndereoIO1", nullptr);

    QMenu *help = addMenu("Ajuda1");
    addEntry(help, "Gravao2", nullptr);
    addEntry(help, "Esquema1", nullptr);
    help->addSeparator()->setObjectName(QStringLiteral("N1"));
    addEntry(help, "Sore1", nullptr);
}

void TForm1::buildDialogs()
{
    openDialog_ = new QFileDialog(this);
    openDialog_->setObjectName(QStringLiteral("OpenDialog1"));
    openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog_->setFileMode(QFileDialog::AnyFile); // the chosen file need not exist
    setOpenFilter(str(S::FilterBinHex));

    saveDialog_ = new QFileDialog(this);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog_->setFileMode(QFileDialog::AnyFile);
    saveDialog_->setOption(QFileDialog::DontConfirmOverwrite, false);
    setSaveFilter(str(S::FilterSaveBin));
    setSaveDefaultExt(str(S::ExtBin));
}

void TForm1::applyTexts()
{
    setWindowTitle(str(S::AppTitle));
    for (const ControlText &entry : kControlTexts) {
        QObject *control = findChild<QObject *>(QLatin1String(entry.name));
        const QString text = str(entry.text);
        if (auto *b = qobject_cast<QAbstractButton *>(control))
            b->setText(text);
        else if (auto *g = qobject_cast<QGroupBox *>(control))
            g->setTitle(text);
        else if (auto *l = qobject_cast<QLabel *>(control))
            l->setText(text);
        else if (auto *a = qobject_cast<QAction *>(control))
            a->setText(text);
        else if (auto *m = qobject_cast<QMenu *>(control))
            m->setTitle(text);
    }
    for (const ChipRow &row : kChipTable)
        action(row.entryName)->setText(str(row.caption));
    auto label = [this](const BoxPlace &place) {
        button(QLatin1String(place.name))->setText(str(place.text));
    };
    for (const BoxPlace &place : kFuse8253Boxes)
        label(place);
    for (const BoxPlace &place : kLockAvrBoxes)
        label(place);
    for (const BoxPlace &place : kFuseAvrBoxes)
        label(place);
    button(QStringLiteral("BitBtnCancela"))->setToolTip(str(S::CancelHint));
    setStatusText(0, str(S::Ready));
    fitFontToClientArea();
}

// The client area is fixed and the texts are long for it: the window takes the largest
// size of the desktop's font at which every text fits, so nothing is cut off whatever the
// desktop's font.
void TForm1::fitFontToClientArea()
{
    ensurePolished();
    QFont font = QApplication::font(this);
    const qreal desktopSize = font.pointSizeF();
    for (qreal size = desktopSize; size >= kSmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        setFont(font);
        compactControls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        centralWidget()->layout()->activate();
        if (fitsClientArea())
            break;
    }
    auto *title = findChild<QLabel *>(QStringLiteral("Label1"));
    QFont band = font;
    band.setBold(true);
    band.setPointSizeF(font.pointSizeF() + kTitleBandGrowth);
    title->setFont(band);

    fixClientArea();
}

// The client area is fixed; the menu bar sits above it. Centred, so that the boxes of the
// start-up already stand where the window will.
void TForm1::fixClientArea()
{
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The style's own buttons and check boxes are roomier than this window allows: they get
// heights from the font, and buttons the width of their picture and text.
void TForm1::compactControls()
{
    const QFontMetrics metrics(font());
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    const int rowHeight = std::max(metrics.height() + 1, indicator + 2);
    const int buttonHeight = metrics.height() + 9;
    for (QCheckBox *box : findChildren<QCheckBox *>())
        box->setFixedHeight(rowHeight);
    for (QRadioButton *radio : findChildren<QRadioButton *>())
        radio->setFixedHeight(rowHeight);
    for (QPushButton *push : centralWidget()->findChildren<QPushButton *>()) {
        push->setFixedHeight(buttonHeight);
        const int textWidth = metrics.horizontalAdvance(push->text());
        push->setMinimumWidth(push->iconSize().width() + textWidth + 20);
        push->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // "C" stays small beside the memory buttons.
    auto *cancel = button(QStringLiteral("BitBtnCancela"));
    cancel->setFixedWidth(cancel->minimumWidth());
    findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setFixedHeight(buttonHeight);
}

bool TForm1::fitsClientArea() const
{
    const QSize client = centralWidget()->minimumSizeHint();
    return client.width() <= kClientWidth && client.height() <= kClientHeight &&
           menuBar()->sizeHint().width() <= kClientWidth;
}

// ---- start-up and close -------------------------------------------------------------

void TForm1::FormCreate()
{
    state_.pendingFile.clear();
    settings_ = std::make_unique<SettingsFile>(settingsPath_);
    raiseProcessPriority();
    state_.timing.halfClockUs = kStartHalfClockUs;
    state_.mode = 0;

    // A settings file that cannot be written is reported and start-up goes on: the chip is
    // in force for this run, and the port must still be opened.
    if (const ChipRow *row = chipByTag(settings_->chip()))
        runGuarded(*this, [this, row] { chooseChip(*row); });

    link_.OpenSerialPort(settings_->port());
    if (SerialLines *lines = link_.port()) {
        lines->setDtr(true);
        lines->setRts(true);
    }
    applyTexts();
    clock_.sleepMs(kStartPauseMs);
    // The command-line start comes here: it may program a chip before the window shows.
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

void TForm1::BitBtn9Click()
{
    runDeviceOperation([this] { ChipErase(link_, *this); });
}

void TForm1::BitBtn11Click()
{
    runDeviceOperation([this] { TestConnection(link_, *this); });
}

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

void TForm1::processEvents()
{
    QCoreApplication::processEvents();
}

int TForm1::messageBox(const QString &title, const QString &text, Icon icon, int buttons)
{
    QMessageBox::StandardButtons qtButtons;
    for (const ButtonPair &pair : kBoxButtons)
        if (buttons & pair.seam)
            qtButtons |= pair.qt;
    QMessageBox box(qtIcon(icon), title, text, qtButtons, this);
    const int answer = box.exec();
    for (const ButtonPair &pair : kBoxButtons)
        if (answer == pair.qt)
            return pair.seam;
    return (buttons & Cancel) ? Cancel : Ok;
}

void TForm1::setOpenFilter(const QString &filter)
{
    openDialog_->setNameFilter(qtNameFilters(filter));
}

QString TForm1::openFileName()
{
    if (openDialog_->exec() != QDialog::Accepted)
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
    if (saveDialog_->exec() != QDialog::Accepted)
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
