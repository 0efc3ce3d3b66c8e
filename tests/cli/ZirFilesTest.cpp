#include "link/Link.h"
#include "link/PortOpenError.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "sim/PortFactory.h"
#include "sim/SimChip.h"
#include "sim/SimStateFile.h"
#include "sim/VirtualClock.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>

// What zir does to the files and streams around it, seen from a shell.
namespace {

struct Shell
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs a shell command line with $ZIR naming zir, in `folder`; gives up after 20 s so that a
// zir that blocks fails the test instead of hanging it.
Shell shell(const QString &commandLine, const QString &folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZIR"), QStringLiteral(ZIR_EXECUTABLE));
    environment.remove(QStringLiteral("ZIR_PORT"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), commandLine});
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running after 20 s: " << commandLine.toStdString();
        return {-1, {}, {}};
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << commandLine.toStdString();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

const QByteArray kHex(":030000000102FFFB\r\n:00000001FF\r\n");
const QByteArray kBinary("\x01\x02\xFF", 3);

TEST(ZirFiles, namesOfTheShellsStreamsAreWrittenAsThoseStreams)
{
    const struct
    {
        const char *commandLine;
        const char *file;    // what the shell's redirection wrote to
        QByteArray expected; // in it, afterwards
    } cases[] = {
        {"{ echo A; $ZIR hex2bin in.hex /dev/stdout; echo B; } > out", "out",
         "A\n" + kBinary + "B\n"},
        {"$ZIR bin2hex in.bin /dev/stdout >> out", "out", "log\n" + kHex},
        {"$ZIR bin2hex in.bin /dev/stderr 2>> out", "out", "log\n" + kHex},
        {"{ echo A; $ZIR hex2bin in.hex /dev/fd/3; } 3>> out", "out", "log\n" + kBinary},
        {"{ echo A; $ZIR hex2bin in.hex /proc/self/fd/1; echo B; } > out", "out",
         "A\n" + kBinary + "B\n"},
        {"ln -s /dev/stdout link; $ZIR hex2bin in.hex link >> out", "out", "log\n" + kBinary},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commandLine);
        QTemporaryDir dir;
        writeTestFile(dir.filePath("in.hex"), kHex);
        writeTestFile(dir.filePath("in.bin"), kBinary);
        writeTestFile(dir.filePath("out"), "log\n");
        const Shell run = shell(QLatin1String(c.commandLine), dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(readTestFile(dir.filePath(QLatin1String(c.file))), c.expected);
    }
}

TEST(ZirFiles, dataOnStandardOutputIsAloneThereAndItsFailuresAreFailures)
{
    QTemporaryDir dir;
    const QString read = QStringLiteral("$ZIR read -P sim:atmega8 -p atmega8 -m eeprom ");

    // The memory's bytes and nothing else; the result is said on standard error.
    for (const char *output : {"-", "/dev/stdout"}) {
        const Shell data = shell(read + QLatin1String(output), dir.path());
        EXPECT_EQ(data.exitCode, 0) << output;
        EXPECT_EQ(data.out, QByteArray(512, '\xFF')) << output;
        EXPECT_EQ(data.err, str(S::Done).toUtf8() + '\n') << output;
    }

    // A result that cannot reach its reader is a failure, said on standard error.
    for (const char *commandLine :
         {"$ZIR fuse read -P sim:atmega8 -p atmega8 > /dev/full", "$ZIR --help > /dev/full"}) {
        const Shell full = shell(QLatin1String(commandLine), dir.path());
        EXPECT_EQ(full.exitCode, 1) << commandLine;
        EXPECT_EQ(full.err, str(S::ZirStdoutFailed)
                                    .arg(QString::fromUtf8("não há espaço livre no dispositivo"))
                                    .toUtf8() +
                                '\n')
            << commandLine;
    }

    // A reader that stops reading ends zir as it ends any Unix tool, without a word: in the
    // middle of the data, or before a result.
    const Shell cut = shell(read + "- | head -c 10 > head.out; echo ${PIPESTATUS[0]}", dir.path());
    EXPECT_EQ(cut.out, "141\n");
    EXPECT_EQ(cut.err, QByteArray());
    EXPECT_EQ(readTestFile(dir.filePath("head.out")), QByteArray(10, '\xFF'));
    const Shell gone = shell("$ZIR fuse read -P sim:atmega8 -p atmega8 | (exec 0<&-; sleep 2); "
                             "echo ${PIPESTATUS[0]}",
                             dir.path());
    EXPECT_EQ(gone.out, "141\n");
    EXPECT_EQ(gone.err, QByteArray());
}

// A link on ports made by openPort, as the window makes them.
struct Holder
{
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    Link link{state, clock, window, [this](const QString &name) { return openPort(name, clock); }};
};

TEST(ZirFiles, aSimulatedChipsStateFileServesOneProgramAtATime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m8.sim");
    const QString port = QStringLiteral("sim:atmega8:") + path;
    const QString test = "$ZIR test -P " + port + " -p atmega8";
    const QByteArray inUse = "zir: " + str(S::SimStateInUse).arg(path).toUtf8() + '\n';
    {
        Holder window;
        window.state.targetCode = 6;
        window.state.timing.megaEepromWriteDelayMs = 12;
        ASSERT_TRUE(window.link.OpenSerialPort(port));
        Shell second = shell(test, dir.path());
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.err, inUse);

        // Still held after the holder's changes have replaced the file.
        window.link.EnterProgrammingMode();
        ASSERT_TRUE(window.link.ConnectTarget());
        window.link.WriteTargetByte(0x10, 0x42);
        window.link.ReleaseLines();
        second = shell("$ZIR erase -P " + port + " -p atmega8", dir.path());
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.err, inUse);
    }
    // Free again once the port is closed, with the holder's change in it.
    const Shell after = shell("$ZIR read -P " + port + " -p atmega8 -m eeprom -", dir.path());
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(after.out.mid(0x10, 1), QByteArray("\x42"));
}

TEST(ZirFiles, aStateFileThatCannotBeSavedFailsTheOperationAndKeepsItsLastState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m8.sim");
    const QString port = QStringLiteral("sim:atmega8:") + path;
    ASSERT_EQ(shell("$ZIR fuse write -P " + port + " -p atmega8 E4 D9", dir.path()).exitCode, 0);
    const QByteArray before = readTestFile(path);

    Shell erase;
    {
        // A disk with no room for the state file: zir inherits the limit.
        FileSizeLimit limit(4096);
        erase = shell("$ZIR erase -P " + port + " -p atmega8", dir.path());
    }
    EXPECT_EQ(erase.exitCode, 1);
    EXPECT_TRUE(erase.out.isEmpty()) << erase.out.toStdString();
    EXPECT_TRUE(erase.err.startsWith(str(S::SimStateNotSaved).arg(path, QString()).toUtf8()))
        << erase.err.toStdString();
    EXPECT_TRUE(erase.err.contains("arquivo grande demais")) << erase.err.toStdString();
    EXPECT_EQ(readTestFile(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ZirFiles, aStateFileThatIsNoFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.sim");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nothing ever writes into the pipe: opening it to read must not wait for a writer.
    const Shell run = shell("$ZIR test -P sim:atmega8:" + fifo + " -p atmega8", dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "zir: " + str(S::SimStateUnreadable).arg(fifo, str(S::NotARegularFile)).toUtf8() +
                  '\n');
}

TEST(ZirFiles, anOutputPipeNobodyReadsWaitsOnlyUntilASignal)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess zir;
    zir.start(QStringLiteral(ZIR_EXECUTABLE),
              {"read", "-P", "sim:atmega8", "-p", "atmega8", "-m", "eeprom", fifo});
    ASSERT_TRUE(zir.waitForStarted());
    // Once zir waits in open() for a reader that never comes, it is told to stop.
    const QString syscall = QStringLiteral("/proc/%1/syscall").arg(zir.processId());
    bool waiting = false;
    for (int i = 0; i < 1000 && !waiting; ++i) {
        waiting = readTestFile(syscall).startsWith(QByteArray::number(SYS_openat) + ' ');
        if (!waiting)
            zir.waitForFinished(10);
    }
    ASSERT_TRUE(waiting) << "zir never waited for a reader";
    ::kill(pid_t(zir.processId()), SIGTERM);

    ASSERT_TRUE(zir.waitForFinished(10000));
    EXPECT_EQ(zir.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zir.exitCode(), 143);
    EXPECT_EQ(zir.readAllStandardError(), str(S::ZirInterrupted).toUtf8() + '\n');
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode)) << "still the pipe it was";
}

} // namespace
