// Host cost of one SpiTransfer over lines that cost nothing, with a half-clock of 0: all that
// the link adds to the prescribed delays, per byte.

#include "QuietWindow.h"
#include "link/Link.h"
#include "link/MonotonicClock.h"
#include "link/ProgrammingState.h"

#include <chrono>
#include <cstdio>

namespace {

class NullLines : public SerialLines
{
public:
    void setDtr(bool asserted) override { sink_ ^= asserted; }
    void setRts(bool asserted) override { sink_ ^= asserted; }
    bool cts() override { return sink_; }

private:
    volatile bool sink_ = false;
};

} // namespace

int main()
{
    ProgrammingState state;
    state.timing.halfClockUs = 0;
    MonotonicClock clock;
    QuietWindow window;
    Link link(state, clock, window, [](const QString &) { return std::make_unique<NullLines>(); });
    link.OpenSerialPort(QStringLiteral("null"));

    constexpr int kTransfers = 2000000;
    unsigned checksum = 0;
    for (int i = 0; i < kTransfers / 10; ++i) // warm up
        checksum += link.SpiTransfer(quint8(i));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTransfers; ++i)
        checksum += link.SpiTransfer(quint8(i));
    const auto end = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(end - start).count();
    std::printf("SpiTransfer, zero-latency lines, half-clock 0: %.1f ns per transfer "
                "(%.1f ns per bit; %d transfers; checksum %u)\n",
                ns / kTransfers, ns / kTransfers / 8, kTransfers, checksum);
    return 0;
}
