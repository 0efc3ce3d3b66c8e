#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QPushButton;

// What the port dialog asks of the main window.
struct PortChoice
{
    // A device operation is running on the open port.
    std::function<bool()> busy;
    // Stores the name in the settings file, then opens the port by that name.
    std::function<void(const QString &name)> choose;
    // The serial ports present, in the library's order; empty means the system's own list.
    std::function<QStringList()> listPorts;
};

// The serial port selection dialog: not modal, refilled at every opening.
class TEndIO : public QDialog
{
    Q_OBJECT

public:
    explicit TEndIO(PortChoice choice, QWidget *parent = nullptr);

    // The main window's menu entry: an empty text, a fresh list, the dialog forward.
    void EndereoIO1Click();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void FormCreate();

    PortChoice choice_;
    QComboBox *comboBox1_ = nullptr;
    QPushButton *bitBtn1_ = nullptr;
    QPushButton *bitBtn2_ = nullptr;
};
