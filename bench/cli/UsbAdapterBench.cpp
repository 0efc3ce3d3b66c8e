// zir on a USB serial adapter, in virtual time: 8 KB of random data programmed and verified
// (erase, write, read-back) on the AT89S52 and the ATmega8, by today's path (the window's
// described way over the lines, which zir took before it had its own) and by zir's quick
// path, in the same run. Both paths end with a pass that reads every byte back after the last
// write; today's AT89S52 also reads each byte back right after its own write. Every byte is
// then checked through the model by a `zir compare`, whose time is shown apart.
//
// The adapter: 1 ms per line-setting call, 20 us per CTS read, CTS reported 2 ms late. The
// plain port: no call cost at all, where the quick path must be no slower.
//
// Then the same cable on an FT232R in synchronous bit-bang (1 ms per USB request), on zir's
// quick path, against the quick path on the adapter in the same run: under a limit of its own
// per chip, and at most a fiftieth of the adapter's time.

#include "cli/Zir.h"
#include "sim/VirtualClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace {

struct Target
{
    const char *chip;
    const char *part;
    double goal; // quick over today's, on the adapter
};

constexpr Target kTargets[] = {{"s52", "s52", 0.25}, {"atmega8", "m8", 0.75}};

struct FtdiTarget
{
    const char *chip;
    const char *part;
    double limitS;
};

constexpr FtdiTarget kFtdiTargets[] = {{"s52", "s52", 20}, {"atmega8", "m8", 30}};
constexpr double kFtdiGoal = 1.0 / 50;

struct Port
{
    const char *name;
    const char *options;
};

constexpr Port kPorts[] = {
    {"adapter", "+line-call=1ms+cts-read=20us+cts-lag=2ms"},
    {"adapter, reverse phase", "+line-call=1ms+cts-read=20us+cts-lag=2ms+reverse-phase"},
    {"plain port", ""},
    {"plain port, reverse phase", "+reverse-phase"},
};

// Virtual seconds a zir call took; -1 when it failed.
double timed(VirtualClock &clock, ZirEnvironment &environment, const QStringList &arguments)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const qint64 start = clock.nowNs();
    const int code = runZir(arguments, out, err, environment);
    err.flush();
    if (code != 0) {
        std::printf("    zir %s: exit %d: %s\n", qPrintable(arguments.first()), code,
                    qPrintable(errText.trimmed()));
        return -1;
    }
    return double(clock.nowNs() - start) / 1e9;
}

struct Times
{
    double program = -1, readBack = -1;
    bool right = false;
};

Times run(const char *chip, const char *part, const Port &port, const QString &image, bool quick)
{
    QTemporaryDir dir;
    VirtualClock clock;
    ZirEnvironment environment;
    environment.clock = &clock;
    environment.quick = quick;
    const QString name = QStringLiteral("sim:%1%2:%3")
                             .arg(QLatin1String(chip), QLatin1String(port.options),
                                  dir.filePath(QStringLiteral("chip.sim")));
    const QStringList common{"-q", "-P", name, "-p", QLatin1String(part), image};
    Times times;
    times.program = timed(clock, environment, QStringList{"program"} << common);
    // The check of every byte goes the quick way, whichever path wrote them.
    environment.quick = true;
    times.readBack = timed(clock, environment, QStringList{"compare"} << common);
    times.right = times.program >= 0 && times.readBack >= 0;
    return times;
}

} // namespace

// Arguments: bytes (8192), then "ft232r" to time the FT232R against the adapter alone.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 8192;
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("random.bin"));
    QByteArray bytes(size, '\0');
    QRandomGenerator random(28);
    for (char &byte : bytes)
        byte = char(random.generate() & 0xFF);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
        return 1;
    file.close();

    std::printf("%d random bytes, zir program, virtual time\n", size);
    bool ok = true;
    const bool ftdiOnly = argc > 2 && QLatin1String(argv[2]) == QLatin1String("ft232r");
    for (const Target &target : kTargets) {
        for (const Port &port : kPorts) {
            if (ftdiOnly)
                break;
            const Times today = run(target.chip, target.part, port, image, false);
            const Times quick = run(target.chip, target.part, port, image, true);
            const double ratio = quick.program / today.program;
            const bool adapter = port.options[0] == '+' && port.options[1] == 'l';
            const double goal = adapter ? target.goal : 1.0;
            const bool met = today.right && quick.right && ratio <= goal;
            ok = ok && met;
            std::printf("%-8s %-26s today %8.1f s   quick %8.1f s   ratio %.3f (goal %.2f) %-6s "
                        "(a compare: %.1f s)\n",
                        target.chip, port.name, today.program, quick.program, ratio, goal,
                        met ? "ok" : "MISSED", quick.readBack);
            std::fflush(stdout);
        }
    }

    const Port ft232r{"FT232R", "+ft232r"};
    for (const FtdiTarget &target : kFtdiTargets) {
        const Times adapter = run(target.chip, target.part, kPorts[0], image, true);
        const Times ftdi = run(target.chip, target.part, ft232r, image, true);
        const double ratio = ftdi.program / adapter.program;
        const bool met = adapter.right && ftdi.right && ftdi.program < target.limitS;
        const bool fiftieth = ratio <= kFtdiGoal;
        ok = ok && met && fiftieth;
        std::printf("%-8s FT232R %8.1f s (limit %.0f s) %-6s  adapter %8.1f s   ratio %.4f "
                    "(goal %.2f) %-6s (a compare: %.1f s)\n",
                    target.chip, ftdi.program, target.limitS, met ? "ok" : "MISSED",
                    adapter.program, ratio, kFtdiGoal, fiftieth ? "ok" : "MISSED", ftdi.readBack);
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
