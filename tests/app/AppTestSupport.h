#pragma once

#include "app/UPelko.h"
#include "sim/SimChip.h"
#include "sim/VirtualClock.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable failures: gtest shows a QString as its text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Lines handed to the window: they drive the test's simulated chip, note every call, and
// say when the window has let them go.
class ProbeLines : public SerialLines
{
public:
    ProbeLines(SerialLines &chip, bool &released, QStringList &log)
        : chip_(chip), released_(released), log_(log)
    {
    }
    ~ProbeLines() override { released_ = true; }

    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;

    std::function<void()> onCts; // runs before every CTS read

private:
    SerialLines &chip_;
    bool &released_;
    QStringList &log_;
};

// Answers the modal message boxes the window shows, as a user would, and notes them.
class ModalBoxes : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    ModalBoxes();

    std::vector<Seen> seen;
    std::deque<QMessageBox::StandardButton> answers; // default: the box's default button

private:
    void answer();
    QTimer poll_;
};

// The main window started as a user would start it, but on its own settings file, in
// virtual time, with a simulated chip behind every port name it opens.
class FormBench
{
public:
    explicit FormBench(ChipModel model = ChipModel::ATmega8);
    ~FormBench();

    QString iniPath() const { return dir_.filePath(QStringLiteral("Pelko.ini")); }
    void writeIni(const QString &text) const;
    QString readIni() const;

    // Runs the window's start-up. With `failOpen` every port fails to open.
    TForm1 &start(const QString &settingsPath = {});
    void restart();

    QAbstractButton *button(const QString &name) const;
    QAction *action(const QString &name) const;
    void click(const QString &name) const;
    void trigger(const QString &name) const;

    QTemporaryDir dir_;
    VirtualClock clock;
    std::unique_ptr<SimChip> chip;
    bool failOpen = false;
    bool released = false;
    ProbeLines *lines = nullptr; // while the window holds a port
    QStringList openedNames;
    QStringList lineLog;
    ModalBoxes boxes;
    std::unique_ptr<TForm1> form;

private:
    QString settingsPath_;
};

// Lets events run until `done` holds or a few seconds have passed.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 3000);
