// A whole write and read-back of a memory against a simulated chip in real time, as a ratio
// to the time the protocol itself prescribes: the half-clock waits of every bit, the write
// delays and the plain sleeps of programming-mode entry, signature check and line release.

#include "QuietWindow.h"
#include "SleepCountingClock.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "sim/SimChip.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The chip's lines, counting the bits shifted (one CTS read per bit).
class BitCountingLines : public SerialLines
{
public:
    explicit BitCountingLines(Clock &clock) : chip(ChipModel::AT89S52, clock) {}
    void setDtr(bool asserted) override { chip.setDtr(asserted); }
    void setRts(bool asserted) override { chip.setRts(asserted); }
    bool cts() override
    {
        ++bits;
        return chip.cts();
    }
    SimChip chip;
    long long bits = 0;
};

struct Run
{
    double prescribedMs, measuredMs;
    int wrong;
};

Run runOnce(int size)
{
    ProgrammingState state;
    state.targetCode = 3; // AT89S52 flash
    state.flashCapacity = 8192;
    state.timing.writeDelayMs = 1;
    SleepCountingClock clock;
    QuietWindow window;
    BitCountingLines *lines = nullptr;
    Link link(state, clock, window, [&](const QString &) {
        auto made = std::make_unique<BitCountingLines>(clock);
        lines = made.get();
        return made;
    });
    link.OpenSerialPort(QStringLiteral("sim:s52"));

    const auto start = std::chrono::steady_clock::now();
    link.EnterProgrammingMode();
    int wrong = link.ConnectTarget() ? 0 : size;
    for (int address = 0; address < size; ++address)
        link.WriteTargetByte(address, quint8(address * 7 + 13));
    for (int address = 0; address < size; ++address)
        wrong += link.ReadTargetByte(address) != quint8(address * 7 + 13);
    link.ReleaseLines();
    const auto end = std::chrono::steady_clock::now();

    const double bitMs = double(lines->bits) * 2 * state.timing.halfClockUs / 1000.0;
    const double writeMs = double(size) * state.timing.writeDelayMs;
    std::printf("prescribed %.1f ms (bits %.1f + write delays %.1f + sleeps %lld), ",
                bitMs + writeMs + double(clock.sleptMs), bitMs, writeMs, clock.sleptMs);
    const Run run{bitMs + writeMs + double(clock.sleptMs),
                  std::chrono::duration<double, std::milli>(end - start).count(), wrong};
    std::printf("measured %.1f ms, ratio %.4f, %d wrong\n", run.measuredMs,
                run.measuredMs / run.prescribedMs, wrong);
    return run;
}

} // namespace

// Arguments: bytes (2048), runs (5). The machine's other load shows as a higher ratio, so the
// best run is the figure for the link itself.
int main(int argc, char **argv)
{
    const int size = argc > 1 ? std::atoi(argv[1]) : 2048;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("AT89S52 flash, %d bytes written and read back, half-clock 5 us, write delay "
                "1 ms\n",
                size);
    std::vector<double> ratios;
    int wrong = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(size);
        ratios.push_back(run.measuredMs / run.prescribedMs);
        wrong += run.wrong;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio best %.4f, median %.4f over %d runs\n", ratios.front(),
                ratios[ratios.size() / 2], runs);
    return wrong == 0 ? 0 : 1;
}
