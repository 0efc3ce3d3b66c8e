#pragma once

#include "ModalBoxes.h"
#include "ProbeLines.h"
#include "app/UPelko.h"
#include "sim/SimChip.h"
#include "sim/VirtualClock.h"

#include <QAbstractButton>
#include <QAction>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

// Readable failures: gtest shows a QString as its text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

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

    // Runs the window's start-up. With `failOpen` every port fails to open, with a cause.
    TForm1 &start(const QString &settingsPath = {});
    // What start() gives the window, for a start made elsewhere.
    StartOptions options(const QString &settingsPath = {});
    void restart();

    QAbstractButton *button(const QString &name) const;
    QAction *action(const QString &name) const;
    void click(const QString &name) const;
    void trigger(const QString &name) const;

    QTemporaryDir dir_;
    VirtualClock clock;
    std::unique_ptr<SimChip> chip;
    bool failOpen = false;
    QStringList arguments; // the command line the window starts with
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
