#pragma once

#include "ops/ChipTable.h"
#include "sim/SimChip.h"
#include "tests/sim/SimHost.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// A simulated chip set up as the window sets it up when its chip entry is chosen, with a
// folder for the files a run reads and writes. `chip` stays valid while the port is open.
struct RunBench
{
    explicit RunBench(const char *chipName, bool eeprom = false, quint8 mode = 0)
        : host(*chipModelFromName(QLatin1String(chipName)))
    {
        applyChipValues(*chipByCommandLineName(QLatin1String(chipName)), host.state);
        host.state.mode = mode;
        // The AT89S8252 entry keeps the write delay it finds, 0 on a fresh start, which the
        // first read-back then corrects with a retry; these runs start as after another chip.
        if (host.state.timing.writeDelayMs == 0)
            host.state.timing.writeDelayMs = 3;
        // As the memory buttons do in the window.
        host.window.checked[QStringLiteral("RadioButton2")] = eeprom;
        host.state.targetCode = memoryTargetCode(host.state.targetCode, eeprom);
        host.window.statusHistory0.clear();
    }

    ProgrammingState &state() { return host.state; }
    FakeWindow &window() { return host.window; }
    SimChip &chip() { return *host.chip; }
    QByteArray &memory()
    {
        return chip().memory(eeprom() ? SimChip::Memory::Eeprom : SimChip::Memory::Flash);
    }
    bool eeprom() { return host.window.checked.value(QStringLiteral("RadioButton2")); }
    int capacity() { return eeprom() ? state().eepromCapacity : state().flashCapacity; }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &data) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return file.fileName();
    }

    // A fresh chip behind a port that fails from the given driver call on.
    void failAfter(long calls)
    {
        host.failAfter = calls;
        host.link.OpenSerialPort(QStringLiteral("failing"));
    }

    // Runs `action` at the processing of events number `at` (counted from now).
    void atEvent(int at, const std::function<void()> &action)
    {
        const int target = host.window.eventsProcessed + at;
        host.window.onProcessEvents = [this, target, action] {
            if (host.window.eventsProcessed == target)
                action();
        };
    }

    SimHost host;
    QTemporaryDir dir;
};

// Readable failures: gtest shows a QString as its text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A pattern that differs from the erased state and from its neighbours.
inline QByteArray patternBytes(int n, int seed = 0)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char(i * 7 + 13 + seed + (i >> 8));
    return out;
}
