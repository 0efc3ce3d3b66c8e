// The main window's layout: what a form file would hold. Handlers live in UPelko.cpp.
#include "UPelko.h"

#include "DialogFilter.h"
#include "Glyphs.h"
#include "StatusPanel.h"
#include "ops/ChipTable.h"
#include "resources/StringTable.h"
#include "windows/DesignScale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace {

// The design at 96 DPI; a larger font DPI grows every fixed size in proportion (designScale).
constexpr int kClientWidth = 307;
constexpr int kClientHeight = 526;
constexpr int kTitleBandHeight = 20;
constexpr int kGaugeHeight = 18;
// Panels 0 and 1; the port's panel takes what the 307 pixels leave (about 50).
constexpr int kPanelWidths[] = {130, 125};
constexpr int kCloseTickMs = 100;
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
    button->setIconSize(QSize(16, 16) * designScale(parent));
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
} // namespace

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
    title->setFixedHeight(scaled(kTitleBandHeight, this));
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
    }
    memoryChoice_->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->setChecked(true);
    choice->addStretch(1);
    grid->addWidget(memoryChoice_, 0, 0, 1, 2);

    QPushButton *cancel = makeButton({"BitBtnCancela", Glyph::Cancel}, group);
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
    gauge_->setFixedHeight(scaled(kGaugeHeight, this));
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
    QPushButton *test = makeButton({"BitBtn11", Glyph::Connect}, row);
    QPushButton *help = makeButton({"BitBtn8", Glyph::Help}, row);
    layout->addWidget(exit, 2);
    layout->addWidget(test, 3);
    layout->addWidget(help, 2);
    return row;
}

// The status row sits inside the fixed client area, as its last row.
QWidget *TForm1::buildStatusBar()
{
    auto *bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    const S names[] = {S::AccStatusState, S::AccStatusProgress, S::AccStatusPort};
    for (int i = 0; i < 3; ++i) {
        // A port name is told apart by its end ("…ttyUSB1"), the other texts by their start.
        panels_[i] = i == 2 ? new StatusPanel(Qt::AlignHCenter, Qt::ElideLeft, bar)
                            : new StatusPanel(Qt::AlignLeft, Qt::ElideRight, bar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setAccessibleName(str(names[i]));
    }
    panels_[0]->setFixedWidth(scaled(kPanelWidths[0], this));
    panels_[1]->setFixedWidth(scaled(kPanelWidths[1], this));
    bar->addWidget(panels_[0]);
    bar->addWidget(panels_[1]);
    bar->addWidget(panels_[2], 1);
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
    auto addEntry = [](QMenu *menu, const char *name) {
        QAction *entry = menu->addAction(QString());
        entry->setObjectName(QLatin1String(name));
        return entry;
    };

    QMenu *chip = addMenu("Chip1");
    for (const ChipRow &row : kChipTable)
        addEntry(chip, row.entryName)->setCheckable(true);
    action(kChipTable[0].entryName)->setChecked(true);

    QMenu *mode = addMenu("Gravao1");
    for (const char *entry : kModeEntries)
        addEntry(mode, entry)->setCheckable(true);
    action(kModeEntries[0])->setChecked(true);

    QMenu *tools = addMenu("Ferramentas1");
    for (const char *entry : {"HEXBIN1", "BINHEX1", "EditorHEX1"})
        addEntry(tools, entry);

    addEntry(addMenu("Porta1"), "EndereoIO1");

    QMenu *help = addMenu("Ajuda1");
    addEntry(help, "Gravao2");
    addEntry(help, "Esquema1");
    help->addSeparator()->setObjectName(QStringLiteral("N1"));
    addEntry(help, "Sore1");
}

void TForm1::buildDialogs()
{
    openDialog_ = new QFileDialog(this);
    openDialog_->setObjectName(QStringLiteral("OpenDialog1"));
    openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog_->setFileMode(QFileDialog::AnyFile); // the chosen file need not exist
    // The filters go by their names alone, without Qt's pattern after them.
    openDialog_->setOption(QFileDialog::HideNameFilterDetails);
    setOpenFilter(str(S::FilterBinHex));

    saveDialog_ = new QFileDialog(this);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog_->setFileMode(QFileDialog::AnyFile);
    saveDialog_->setOption(QFileDialog::DontConfirmOverwrite, false);
    saveDialog_->setOption(QFileDialog::HideNameFilterDetails);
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
    // Controls whose text does not say what they are get a name for assistive tools.
    button(QStringLiteral("BitBtnCancela"))->setAccessibleName(str(S::CancelHint));
    gauge_->setAccessibleName(str(S::AccGauge));
    findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setAccessibleName(str(S::AccLockLevel));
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
    setFixedSize(scaled(kClientWidth, this),
                 scaled(kClientHeight, this) + menuBar()->sizeHint().height());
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
    const int width = scaled(kClientWidth, this);
    return client.width() <= width && client.height() <= scaled(kClientHeight, this) &&
           menuBar()->sizeHint().width() <= width;
}
