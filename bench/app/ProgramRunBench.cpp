// A whole "Gravar" of an 8 KB image in the real main window, against a simulated chip in real
// time: the same code the user runs, the progress shown and events processed at every byte.
// Reported as the ratio of the measured time to the time the protocol itself prescribes (the
// half-clock waits of every bit, the write delays and the plain sleeps), and as driver calls
// per bit over the whole run. Run it under a real X display (Xvfb and the xcb platform): the
// offscreen platform hides what painting costs.

#include "app/UPelko.h"
#include "bench/link/SleepCountingClock.h"
#include "sim/SimChip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A simulated chip's lines, counting every call: one call here is one driver call on a port.
class CountingLines : public SerialLines
{
public:
    CountingLines(ChipModel model, Clock &clock) : chip(model, clock) {}
    void setDtr(bool asserted) override
    {
        ++calls;
        chip.setDtr(asserted);
    }
    void setRts(bool asserted) override
    {
        ++calls;
        chip.setRts(asserted);
    }
    bool cts() override
    {
        ++calls;
        ++bits;
        return chip.cts();
    }
    SimChip chip;
    long long calls = 0, bits = 0;
};

struct Target
{
    const char *name;
    ChipModel model;
    int chipEntry;
    ChipOp writeOp; // each one waits the write delay
};

struct Run
{
    double ratio, callsPerBit;
    bool done;
};

Run runOnce(const Target &target, const QString &imagePath, const QTemporaryDir &dir)
{
    const QString ini = dir.filePath(QStringLiteral("Pelko.ini"));
    QFile settings(ini);
    settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
    settings.write(QStringLiteral("[CONFIG]\nCHIP=%1\nPORTA=sim:%2\n")
                       .arg(target.chipEntry)
                       .arg(QLatin1String(target.name))
                       .toUtf8());
    settings.close();

    SleepCountingClock clock;
    CountingLines *lines = nullptr;
    StartOptions options;
    options.settingsPath = ini;
    options.clock = &clock;
    options.opener = [&](const QString &) -> std::unique_ptr<SerialLines> {
        auto made = std::make_unique<CountingLines>(target.model, clock);
        lines = made.get();
        return made;
    };
    TForm1 form(options);
    form.show();
    QCoreApplication::processEvents();
    clock.sleptMs = 0;
    lines->calls = lines->bits = 0;
    form.state().pendingFile = imagePath;
    auto *gravar = form.findChild<QAbstractButton *>(QStringLiteral("BitBtnGravar"));

    const auto start = std::chrono::steady_clock::now();
    gravar->click();
    const auto end = std::chrono::steady_clock::now();

    const ProgrammingState &state = form.state();
    const double bitMs = double(lines->bits) * 2 * state.timing.halfClockUs / 1000.0;
    const double writeMs = double(lines->chip.decoded(target.writeOp)) * state.timing.writeDelayMs;
    const double prescribed = bitMs + writeMs + double(clock.sleptMs);
    const double measured = std::chrono::duration<double, std::milli>(end - start).count();
    const bool done = form.statusText(0) == QStringLiteral("Concluído");
    std::printf("  %s: prescribed %.0f ms (bits %.0f, write delays %.0f, sleeps %lld), measured "
                "%.0f ms, ratio %.4f, %.3f calls/bit, half-clock %d us, %s\n",
                target.name, prescribed, bitMs, writeMs, clock.sleptMs, measured,
                measured / prescribed, double(lines->calls) / double(lines->bits),
                state.timing.halfClockUs, qPrintable(form.statusText(0)));
    form.state().cancel = true; // lets the close protocol close at once
    form.close();
    return {measured / prescribed, double(lines->calls) / double(lines->bits), done};
}

} // namespace

// Arguments: runs per chip (3).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("image.bin"));
    QFile image(imagePath);
    image.open(QIODevice::WriteOnly);
    for (int i = 0; i < 8192; ++i)
        image.putChar(char(i * 7 + 13 + (i >> 8)));
    image.close();

    std::printf("8 KB programmed and verified through the main window on %s\n",
                qPrintable(QGuiApplication::platformName()));
    const Target targets[] = {{"atmega8", ChipModel::ATmega8, 5, ChipOp::WritePage},
                              {"s52", ChipModel::AT89S52, 3, ChipOp::WriteFlash}};
    bool allDone = true;
    for (const Target &target : targets) {
        std::vector<double> ratios;
        double callsPerBit = 0;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(target, imagePath, dir);
            ratios.push_back(run.ratio);
            callsPerBit = run.callsPerBit;
            allDone = allDone && run.done;
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("%s: ratio best %.4f, median %.4f over %d runs; %.3f driver calls per bit\n",
                    target.name, ratios.front(), ratios[ratios.size() / 2], runs, callsPerBit);
    }
    return allDone ? 0 : 1;
}
