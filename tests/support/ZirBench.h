#pragma once

#include "cli/Zir.h"
#include "sim/SimChip.h"
#include "sim/VirtualClock.h"
#include "tests/support/FakeFtdiBus.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// Lines that forward to a chip the test keeps, so that it can be seen after zir has closed
// the port. They note the last levels set and can raise a signal after a number of calls,
// as a Ctrl-C in the middle of a run would.
class BorrowedChip : public SerialLines
{
public:
    BorrowedChip(SimChip &chip, long signalAfter, bool &dtr, bool &rts, int signalNumber = SIGINT,
                 long *calls = nullptr)
        : chip_(chip), signalAfter_(signalAfter), dtr_(dtr), rts_(rts), signalNumber_(signalNumber),
          calls_(calls)
    {
    }
    void setDtr(bool asserted) override
    {
        count();
        dtr_ = asserted;
        chip_.setDtr(asserted);
    }
    void setRts(bool asserted) override
    {
        count();
        rts_ = asserted;
        chip_.setRts(asserted);
    }
    bool cts() override
    {
        count();
        return chip_.cts();
    }

private:
    void count()
    {
        if (calls_)
            ++*calls_;
        if (--signalAfter_ == 0)
            std::raise(signalNumber_);
    }

    SimChip &chip_;
    long signalAfter_;
    bool &dtr_, &rts_;
    int signalNumber_;
    long *calls_;
};

struct ZirResult
{
    int exitCode;
    QString out;
    QString err;
};

// zir in-process with `environment`, its two streams caught.
inline ZirResult runZirCaught(const QStringList &arguments, const ZirEnvironment &environment)
{
    ZirResult run{-1, {}, {}};
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.exitCode = runZir(arguments, out, err, environment);
    out.flush();
    err.flush();
    return run;
}

// zir in-process on one simulated chip in virtual time.
struct ZirBench
{
    explicit ZirBench(ChipModel model) : chip(model, clock)
    {
        environment.clock = &clock;
        environment.ftdiBus = &ftdiBus; // none present, unless a test puts some there
        environment.opener = [this](const QString &name) -> std::unique_ptr<SerialLines> {
            openedNames << name;
            return std::make_unique<BorrowedChip>(chip, signalAfter, dtr, rts, signalNumber,
                                                  &calls);
        };
    }

    ZirResult zir(const QStringList &arguments) { return runZirCaught(arguments, environment); }

    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // The words, with "in.bin" and "out.bin" in them standing for those files of the folder.
    QStringList withFiles(const QStringList &words) const
    {
        QStringList named;
        for (const QString &word : words)
            named << QString(word)
                         .replace(QLatin1String("in.bin"), file("in.bin"))
                         .replace(QLatin1String("out.bin"), file("out.bin"));
        return named;
    }

    QTemporaryDir dir;
    VirtualClock clock;
    SimChip chip;
    ZirEnvironment environment;
    FakeFtdiBus ftdiBus;
    QStringList openedNames;
    long signalAfter = 0; // 0: no signal
    int signalNumber = SIGINT;
    long calls = 0; // driver calls on the lines, over every run
    bool dtr = true, rts = false;
};

// Every instruction that changes a chip.
constexpr ChipOp kChanging[] = {
    ChipOp::ChipErase,      ChipOp::WriteFlash,    ChipOp::WriteEeprom,  ChipOp::LoadPage,
    ChipOp::WritePage,      ChipOp::WriteLockByte, ChipOp::WriteFuseLow, ChipOp::WriteFuseHigh,
    ChipOp::WriteUserFuses, ChipOp::WriteLockMode, ChipOp::WriteCodePage};

inline int changingInstructions(const SimChip &chip)
{
    int count = 0;
    for (ChipOp op : kChanging)
        count += chip.decoded(op);
    return count;
}

inline QString str8(const char *text)
{
    return QString::fromUtf8(text);
}

// Runs `call` with standard input read from the file named, as a shell's "<" would.
template <typename Call> ZirResult withStdinFrom(const QString &fileName, Call &&call)
{
    const int saved = dup(STDIN_FILENO);
    const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
    const ZirResult result = call();
    dup2(saved, STDIN_FILENO);
    close(saved);
    return result;
}
