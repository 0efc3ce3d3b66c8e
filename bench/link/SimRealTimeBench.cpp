// A whole write and read-back of a memory against a simulated chip in real time, as a ratio
// to the time the protocol itself prescribes: the half-clock waits of every bit, the write
// delays and the plain sleeps of programming-mode entry, signature check and line release.

#include "QuietWindow.h"
#include "link/Link.h"
#include "link/MonotonicClock.h"
#include "link/ProgrammingState.h"
#include "sim/SimChip.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The real clock, adding up the plain sleeps it is asked for.
class SleepCountingClock : public Clock
{
public:
    qint64 frequency() override { return clock_.frequency(); }
    qint64 counter() override { return clock_.counter(); }
    void sleepMs(int ms) override
    {
        sleptMs += ms > 0 ? ms : 0;
        clock_.sleepMs(ms);
    }
    long long sleptMs = 0;

private:
    MonotonicClock clock_;
};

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

} // namespace

int main(int argc, char **argv)
{
    const int size = argc > 1 ? std::atoi(argv[1]) : 2048;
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
    if (!link.ConnectTarget()) {
        std::fprintf(stderr, "the simulated chip did not answer\n");
        return 1;
    }
    for (int address = 0; address < size; ++address)
        link.WriteTargetByte(address, quint8(address * 7 + 13));
    int wrong = 0;
    for (int address = 0; address < size; ++address)
        wrong += link.ReadTargetByte(address) != quint8(address * 7 + 13);
    link.ReleaseLines();
    const auto end = std::chrono::steady_clock::now();

    const double measuredMs = std::chrono::duration<double, std::milli>(end - start).count();
    const double bitMs = double(lines->bits) * 2 * state.timing.halfClockUs / 1000.0;
    const double writeMs = double(size) * state.timing.writeDelayMs;
    const double prescribedMs = bitMs + writeMs + double(clock.sleptMs);
    std::printf("AT89S52 flash, %d bytes written and read back at half-clock %d us, write delay "
                "%d ms: %d wrong\n",
                size, state.timing.halfClockUs, state.timing.writeDelayMs, wrong);
    std::printf("prescribed %.1f ms (bits %.1f + write delays %.1f + sleeps %lld), measured "
                "%.1f ms, ratio %.4f\n",
                prescribedMs, bitMs, writeMs, clock.sleptMs, measuredMs, measuredMs / prescribedMs);
    return wrong == 0 ? 0 : 1;
}
