#pragma once

#include "SettingsFile.h"
#include "link/Link.h"
#include "link/MonotonicClock.h"
#include "link/ProgrammingState.h"
#include "seams/WindowSeam.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <memory>

class QAbstractButton;
class QAction;
class QDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;
class StatusPanel;
class TEndIO;
class TForm3;
class TFormAjuda;
class TFormEditHex;
struct ChipRow;

// What the main window starts from. Empty values mean the program's own: the settings file
// beside the executable, the monotonic clock, and openPort (serial ports and "sim:" chips).
struct StartOptions
{
    QString settingsPath;
    Clock *clock = nullptr;
    PortOpener opener;
    // The process's command line, program name first; empty for no command-line start.
    QStringList arguments;
};

// The auxiliary windows the main window's entries open, created after it (createOtherWindows).
struct OtherWindows
{
    TFormAjuda *ajuda = nullptr;
    TForm3 *esquema = nullptr;
    TFormEditHex *editHex = nullptr;
    TEndIO *endIO = nullptr;
};

// The main window. Its creation is the whole start-up; it owns the programming state, the
// settings file and the link, and it is the window the operations draw into.
class TForm1 : public QMainWindow, public WindowSeam
{
    Q_OBJECT

public:
    explicit TForm1(const StartOptions &options = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    ProgrammingState &state() { return state_; }
    Link &link() { return link_; }
    // Null once the window has closed.
    SettingsFile *settings() { return settings_.get(); }
    // A device operation is running (commands may arrive from its event processing).
    bool isDeviceBusy() const { return busy_ > 0; }

    void attachWindows(const OtherWindows &windows) { windows_ = windows; }
    const OtherWindows &otherWindows() const { return windows_; }

    // The window seam.
    void setStatusText(int panel, const QString &text) override;
    void setStatusAbridged(int panel, const QString &shown, const QString &sentence) override;
    QString statusText(int panel) const override;
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugePosition(int position) override;
    void processEvents() override;
    int messageBox(const QString &title, const QString &text, Icon icon, int buttons,
                   int defaultButton = 0) override;
    int detailedMessageBox(const QString &title, const QString &text, const QString &detail,
                           Icon icon, int buttons) override;
    int choiceBox(const QString &title, const QString &text, Icon icon,
                  const std::vector<Choice> &choices, int defaultButton) override;
    void setOpenFilter(const QString &filter) override;
    QString openFileName() override;
    void setSaveFilter(const QString &filter) override;
    void setSaveDefaultExt(const QString &extension) override;
    QString saveFileName() override;
    bool isChecked(const QString &name) const override;
    void setChecked(const QString &name, bool checked) override;
    QString controlText(const QString &name) const override;
    void setControlEnabled(const QString &name, bool enabled) override;

public slots:
    // The chip entries, in menu order.
    void menuAT89S8252Click() { chooseChipEntry(0); }
    void menuAT89S8253Click() { chooseChipEntry(1); }
    void menuAT89S53Click() { chooseChipEntry(2); }
    void menuAT89S52Click() { chooseChipEntry(3); }
    void menuAT89S51Click() { chooseChipEntry(4); }
    void menuATMEGA8Click() { chooseChipEntry(5); }
    // The mode entries: 0 Normal, 1 Diferencial, 2 Rápida.
    void menuNormalClick() { chooseModeEntry(0); }
    void menuDiferencialClick() { chooseModeEntry(1); }
    void menuRapidaClick() { chooseModeEntry(2); }
    void RadioButtonClick();
    void ApplyMemorySelection();
    void BitBtnCancelaClick();
    void BitBtnGravarClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn7Click();
    void BitBtn9Click();
    void BitBtn11Click();
    // Lock and fuse bits.
    void BitBtn10Click();
    void BitBtn6Click();
    void BitBtn5Click();
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void HEXBIN1Click();
    void BINHEX1Click();
    void Timer1Timer();
    // The auxiliary windows.
    void BitBtn8Click();
    void Gravao2Click();
    void Esquema1Click();
    void EditorHEX1Click();
    void EndereoIO1Click();
    void Sore1Click();
    // The port dialog's OK: stores the name, then opens the port by it.
    void choosePort(const QString &name);

public:
    // The close protocol: a close is allowed only once the cancel flag was already set and
    // no device operation is running; every request sets the flag and starts Timer1.
    bool FormCloseQuery();
    void FormClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class BusyScope;

    void buildWindow();
    void connectHandlers();
    QWidget *buildMemoryGroup();
    QWidget *buildEraseAndLockRow();
    QWidget *buildFuse8253Group();
    QWidget *buildLockAvrGroup();
    QWidget *buildFuseAvrGroup();
    QWidget *buildBottomRow();
    QWidget *buildStatusBar();
    void buildMenus();
    void buildDialogs();
    void FormCreate();
    void commandLineStart(const QStringList &arguments);
    void assertLinesAtStart(const QString &name);
    void applyTexts();
    void fitFontToClientArea();
    void fixClientArea();
    void compactControls();
    bool fitsClientArea() const;

    void chooseChipEntry(int index);
    void chooseChip(const ChipRow &row);
    void chooseModeEntry(int mode);
    void chooseMode(int mode);
    void setBitGroup(const char *groupName, bool enabled);
    void setChoicesEnabled(bool enabled);
    void setProgressPainting(bool on);
    int execShowingProgress(QDialog &dialog);
    template <typename Operation> void runDeviceOperation(Operation &&operation);
    // Unsaved edits in the hex editor are saved or dropped by the user's answer first.
    bool otherWindowsAgreeToClose();

    int showBox(const QString &title, const QString &text, const QString &detail, Icon icon,
                int buttons, int defaultButton, const std::vector<Choice> &captions = {});
    QAction *action(const char *name) const;
    QAbstractButton *button(const QString &name) const;

    MonotonicClock ownClock_;
    Clock &clock_;
    QString settingsPath_;
    QStringList arguments_;
    ProgrammingState state_;
    std::unique_ptr<SettingsFile> settings_;
    Link link_;
    int busy_ = 0;
    OtherWindows windows_;
    QElapsedTimer paintClock_;

    StatusPanel *panels_[3] = {};
    QProgressBar *gauge_ = nullptr;
    QWidget *memoryChoice_ = nullptr;
    QTimer *timer1_ = nullptr;
    QFileDialog *openDialog_ = nullptr;
    QFileDialog *saveDialog_ = nullptr;
};
