// Many production rounds ("--repeat N", Enter for every next chip) against one simulated
// ATmega8 in virtual time, so that only zir's own work costs time: the resident memory and
// the time per round should stay where they were after the first rounds.
//
// The port is opened once at the start of every round, so the opener is where the rounds are
// sampled: the sample taken when round k + 1 opens falls after round k has finished.

#include "cli/Zir.h"
#include "sim/SimChip.h"
#include "sim/VirtualClock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using Instant = std::chrono::steady_clock::time_point;

// Resident memory in kB, as the kernel counts it.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Keeps only the tail of what zir writes: enough to say why a run failed, and no buffer of the
// bench's own that grows with the rounds.
class Tail : public QIODevice
{
public:
    Tail() { open(QIODevice::WriteOnly); }
    QByteArray text() const { return kept_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        kept_.append(data, int(size));
        if (kept_.size() > 4096)
            kept_.remove(0, kept_.size() - 4096);
        return size;
    }

private:
    QByteArray kept_;
};

// The chip outlives every port opened on it, as a chip left in the socket would.
class BorrowedLines : public SerialLines
{
public:
    explicit BorrowedLines(SimChip &chip) : chip_(chip) {}
    void setDtr(bool asserted) override { chip_.setDtr(asserted); }
    void setRts(bool asserted) override { chip_.setRts(asserted); }
    bool cts() override { return chip_.cts(); }

private:
    SimChip &chip_;
};

// Standard input read from the file for the lifetime of the object, as a shell's "<" would.
class StdinFrom
{
public:
    explicit StdinFrom(const QString &fileName) : saved_(dup(STDIN_FILENO))
    {
        const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
        close(fd);
        // Drops whatever stdio had buffered from an earlier input.
        std::fseek(stdin, 0, SEEK_SET);
        std::clearerr(stdin);
    }
    ~StdinFrom()
    {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        std::clearerr(stdin);
    }
    StdinFrom(const StdinFrom &) = delete;
    StdinFrom &operator=(const StdinFrom &) = delete;

private:
    int saved_;
};

double msBetween(Instant from, Instant to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

// Argument: rounds (1000).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(20, argc > 1 ? std::atoi(argv[1]) : 1000);
    const int size = 64;
    const int early = 10; // the rounds that make the start's figures

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("image.bin"));
    const QString enters = dir.filePath(QStringLiteral("enters.txt"));
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 13);
    QFile imageFile(image), entersFile(enters);
    if (!dir.isValid() || !imageFile.open(QIODevice::WriteOnly) || imageFile.write(bytes) != size ||
        !entersFile.open(QIODevice::WriteOnly) ||
        entersFile.write(QByteArray(rounds, '\n')) != rounds) {
        std::printf("cannot write the input files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    imageFile.close();
    entersFile.close();

    VirtualClock clock;
    SimChip chip(ChipModel::ATmega8, clock);
    std::vector<Instant> opened; // when every round opened its port
    opened.reserve(size_t(rounds) + 1);
    long rssAfterEarly = -1, rssBeforeLast = -1;
    ZirEnvironment environment;
    environment.clock = &clock;
    environment.opener = [&](const QString &) -> std::unique_ptr<SerialLines> {
        const int round = int(opened.size()) + 1;
        if (round == early + 1)
            rssAfterEarly = residentKb();
        if (round == rounds)
            rssBeforeLast = residentKb();
        opened.push_back(std::chrono::steady_clock::now());
        return std::make_unique<BorrowedLines>(chip);
    };

    const QStringList arguments{QStringLiteral("-p"),   QStringLiteral("m8"),
                                QStringLiteral("-P"),   QStringLiteral("sim:atmega8"),
                                QStringLiteral("-U"),   QStringLiteral("flash:w:%1:r").arg(image),
                                QStringLiteral("-q"),   QStringLiteral("--repeat"),
                                QString::number(rounds)};
    Tail outTail, errTail;
    QTextStream out(&outTail), err(&errTail);
    const long rssBefore = residentKb();
    int code;
    Instant end;
    {
        const StdinFrom input(enters);
        code = runZir(arguments, out, err, environment);
        end = std::chrono::steady_clock::now();
    }
    out.flush();
    err.flush();
    const long rssAfter = residentKb();

    std::printf("ATmega8 flash, %d bytes written per round, %d rounds, virtual time\n", size,
                rounds);
    if (code != 0 || int(opened.size()) != rounds) {
        std::printf("FAILED: exit %d after %d rounds\n%s\n", code, int(opened.size()),
                    (outTail.text() + errTail.text()).constData());
        return 1;
    }
    if (chip.flash().left(size) != bytes) {
        std::printf("FAILED: the chip does not hold the image\n");
        return 1;
    }
    std::printf("resident memory: %ld kB before the run, %ld kB after round %d, %ld kB after "
                "round %d, %ld kB after the run\n",
                rssBefore, rssAfterEarly, early, rssBeforeLast, rounds - 1, rssAfter);
    std::printf("growth from round %d to round %d: %ld kB (goal: within 1024 kB)\n", early,
                rounds - 1, rssBeforeLast - rssAfterEarly);
    const double startMs = msBetween(opened[0], opened[size_t(early)]) / early;
    const double endMs = msBetween(opened[size_t(rounds - early)], end) / early;
    std::printf("time per round: %.3f ms over rounds 1-%d, %.3f ms over rounds %d-%d, %.3f ms "
                "over all (goal: flat)\n",
                startMs, early, endMs, rounds - early + 1, rounds,
                msBetween(opened[0], end) / rounds);
    return 0;
}
