// A whole "Gravar" of an 8 KB image in the real main window, against a simulated chip in real
// time: the same code the user runs, the progress shown and events processed at every byte.
// Reported as the ratio of the measured time to the time the protocol itself prescribes (the
// half-clock waits of every bit, the write delays and the plain sleeps), and as driver calls
// per bit over the whole run. Run it under a real X display (Xvfb and the xcb platform): the
// offscreen platform hides what painting costs.
//
// A virtual machine loses time to its own interrupts, and a 5 us busy-wait cannot absorb
// them as a 1 ms one can. So the bench also spins the very same waits with no chip and no
// window, and reports the run over those bare waits: that figure is the program's own cost.

#include "app/UPelko.h"
#include "bench/link/SleepCountingClock.h"
#include "link/Delay.h"
#include "link/MonotonicClock.h"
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

// What the protocol prescribed for a run: its bits at the half-clock, its write delays, its
// plain sleeps.
struct Prescribed
{
    long long bits, writes, sleptMs;
    int halfClockUs, writeDelayMs;

    double bitMs() const { return double(bits) * 2 * halfClockUs / 1000.0; }
    double writeMs() const { return double(writes) * writeDelayMs; }
    double totalMs() const { return bitMs() + writeMs() + double(sleptMs); }
};

struct Run
{
    double ratio, callsPerBit;
    bool done;
    Prescribed prescribed;
};

double bareWaitsRatio(const Prescribed &waits)
{
    MonotonicClock clock;
    const auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < 2 * waits.bits; ++i)
        DelayMicroseconds(clock, waits.halfClockUs);
    for (long long i = 0; i < waits.writes; ++i)
        DelayMilliseconds(clock, waits.writeDelayMs);
    clock.sleepMs(int(waits.sleptMs));
    const double measured =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return measured / waits.totalMs();
}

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
    const Prescribed prescribed{lines->bits, lines->chip.decoded(target.writeOp), clock.sleptMs,
                                state.timing.halfClockUs, state.timing.writeDelayMs};
    const double measured = std::chrono::duration<double, std::milli>(end - start).count();
    const double ratio = measured / prescribed.totalMs();
    const double callsPerBit = double(lines->calls) / double(lines->bits);
    const bool done = form.statusText(0) == QStringLiteral("Concluído");
    std::printf("  %s: prescribed %.0f ms (bits %.0f, write delays %.0f, sleeps %lld), measured "
                "%.0f ms, ratio %.4f, %.3f calls/bit, half-clock %d us, %s\n",
                target.name, prescribed.totalMs(), prescribed.bitMs(), prescribed.writeMs(),
                prescribed.sleptMs, measured, ratio, callsPerBit, prescribed.halfClockUs,
                qPrintable(form.statusText(0)));
    form.state().cancel = true; // lets the close protocol close at once
    form.close();
    return {ratio, callsPerBit, done, prescribed};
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
        Run last{};
        for (int i = 0; i < runs; ++i) {
            last = runOnce(target, imagePath, dir);
            ratios.push_back(last.ratio);
            allDone = allDone && last.done;
        }
        std::sort(ratios.begin(), ratios.end());
        const double bare = bareWaitsRatio(last.prescribed);
        std::printf("%s: ratio best %.4f, median %.4f over %d runs; %.3f driver calls per bit\n"
                    "%s: the same waits alone, on this machine: ratio %.4f; best run over them "
                    "%.4f\n",
                    target.name, ratios.front(), ratios[ratios.size() / 2], runs, last.callsPerBit,
                    target.name, bare, ratios.front() / bare);
    }
    return allDone ? 0 : 1;
}
