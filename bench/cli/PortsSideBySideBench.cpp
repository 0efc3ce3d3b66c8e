// One image programmed into one simulated ATmega8 in real time, against the same image into
// two at once, each port on its own thread: with a free core per port the two should take
// about as long as the one.

#include "cli/Zir.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Timings
{
    std::vector<double> ms;
    int failures = 0;

    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

void runOnce(const QStringList &ports, const QTemporaryDir &dir, const QString &image,
             Timings &timings)
{
    // Fresh chips every run, so that each run erases and writes the same.
    for (const char *name : {"a.sim", "b.sim"})
        QFile::remove(dir.filePath(QLatin1String(name)));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const QStringList arguments{QStringLiteral("-p"), QStringLiteral("m8"),
                                QStringLiteral("-P"), ports.join(QLatin1Char(',')),
                                QStringLiteral("-U"), QStringLiteral("flash:w:%1:r").arg(image),
                                QStringLiteral("-q")};
    const auto start = std::chrono::steady_clock::now();
    const int code = runZir(arguments, out, err);
    const auto end = std::chrono::steady_clock::now();
    out.flush();
    err.flush();
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    std::printf("%d port%s: %.1f ms", int(ports.size()), ports.size() > 1 ? "s" : "", ms);
    if (code != 0) {
        std::printf(", FAILED with exit %d: %s", code, qPrintable(errText.trimmed()));
        ++timings.failures;
    }
    std::printf("\n");
    timings.ms.push_back(ms);
}

} // namespace

// Argument: runs (3). The one-port and two-port runs alternate, so that a change in the
// machine's other load falls on both alike.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    const int size = 512;
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("image.bin"));
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 13);
    QFile file(image);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != size) {
        std::printf("cannot write %s\n", qPrintable(image));
        return 1;
    }
    file.close();

    const QString a = QStringLiteral("sim:atmega8:") + dir.filePath(QStringLiteral("a.sim"));
    const QString b = QStringLiteral("sim:atmega8:") + dir.filePath(QStringLiteral("b.sim"));
    std::printf("ATmega8 flash, %d bytes written, real time, %d runs each\n", size, runs);
    Timings one, two;
    for (int i = 0; i < runs; ++i) {
        runOnce({a}, dir, image, one);
        runOnce({a, b}, dir, image, two);
    }
    std::printf("one port:  best %.1f ms, median %.1f ms\n", one.best(), one.median());
    std::printf("two ports: best %.1f ms, median %.1f ms\n", two.best(), two.median());
    std::printf("two/one: best %.3f, median %.3f (goal on two free cores: at most 1.15)\n",
                two.best() / one.best(), two.median() / one.median());
    if (one.failures + two.failures > 0) {
        std::printf("%d run(s) FAILED\n", one.failures + two.failures);
        return 1;
    }
    return 0;
}
