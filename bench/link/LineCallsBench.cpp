// Driver calls per bit through the real serial layer. SerialPortLines is opened on the slave
// side of a pseudo-terminal that this program makes itself (no serial port of the machine is
// touched) and the given number of SpiTransfers is run. Count the ioctl calls with strace for
// two counts and divide the difference by the bits: count_line_calls.sh does that.
//
// A pseudo-terminal has no modem lines, so its driver refuses the line ioctls and the serial
// layer reports each refusal as a lost port; the calls are still made one by one, and the
// calls are what this counts, so the refusals are let pass here.

#include "QuietWindow.h"
#include "link/Link.h"
#include "link/MonotonicClock.h"
#include "link/ProgrammingState.h"
#include "link/SerialPortLines.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

class RefusalsIgnored : public SerialLines
{
public:
    explicit RefusalsIgnored(std::unique_ptr<SerialLines> lines) : lines_(std::move(lines)) {}
    void setDtr(bool asserted) override { pass([&] { lines_->setDtr(asserted); }); }
    void setRts(bool asserted) override { pass([&] { lines_->setRts(asserted); }); }
    bool cts() override
    {
        bool level = false;
        pass([&] { level = lines_->cts(); });
        return level;
    }

private:
    template <typename Call> static void pass(Call &&call)
    {
        try {
            call();
        } catch (const PortLost &) {
        }
    }
    std::unique_ptr<SerialLines> lines_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // QSerialPort wants one
    const int transfers = argc > 1 ? std::atoi(argv[1]) : 1;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    const QString slave = QString::fromLocal8Bit(ptsname(master));

    ProgrammingState state;
    state.timing.halfClockUs = 0;
    MonotonicClock clock;
    QuietWindow window;
    Link link(state, clock, window, [](const QString &name) -> std::unique_ptr<SerialLines> {
        std::unique_ptr<SerialLines> lines = SerialPortLines::open(name);
        if (!lines)
            return nullptr;
        return std::make_unique<RefusalsIgnored>(std::move(lines));
    });
    if (!link.OpenSerialPort(slave)) {
        std::fprintf(stderr, "cannot open %s as a serial port\n", qPrintable(slave));
        return 1;
    }
    unsigned checksum = 0;
    for (int i = 0; i < transfers; ++i)
        checksum += link.SpiTransfer(quint8(i));
    std::printf("%d SpiTransfers (%d bits) on %s, checksum %u\n", transfers, transfers * 8,
                qPrintable(slave), checksum);
    link.closeSerialPort();
    close(master);
    return 0;
}
