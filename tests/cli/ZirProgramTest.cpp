#include "link/SerialPortLines.h"
#include "resources/StringTable.h"
#include "sim/SimChip.h"
#include "sim/SimStateFile.h"
#include "sim/VirtualClock.h"
#include "tests/support/ZirProcess.h"
#include "tests/files/FileTestHelpers.h"

#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// zir as a program: what a script, a Makefile or a terminal sees of it.
namespace {

struct Finished
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Finished finish(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        EXPECT_TRUE(process.waitForFinished(60000));
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

Finished zir(const QStringList &arguments, const QString &zirPort = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ZIR_PORT"));
    if (!zirPort.isEmpty())
        environment.insert(QStringLiteral("ZIR_PORT"), zirPort);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZIR_EXECUTABLE), arguments);
    return finish(process);
}

// Runs zir with standard error on a terminal; `whileRunning` sees what it has shown so far.
Finished zirOnTerminal(const QStringList &arguments, Pty &pty,
                       const std::function<void(const QByteArray &, QProcess &)> &whileRunning = {})
{
    QProcess process;
    process.setStandardErrorFile(pty.slave());
    process.start(QStringLiteral(ZIR_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    while (!process.waitForFinished(20)) {
        if (whileRunning)
            whileRunning(pty.read(), process);
    }
    Finished done = finish(process);
    done.err = pty.read();
    return done;
}

QByteArray stateFileFlash(const QString &path, ChipModel model)
{
    VirtualClock clock;
    SimChip chip(model, clock);
    EXPECT_EQ(SimStateFile::load(path, chip), SimStateFile::LoadResult::Loaded);
    return chip.flash();
}

} // namespace

TEST(ZirAsAProgram, exitCodesTellScriptsWhatHappened)
{
    QTemporaryDir dir;
    const QString state = QStringLiteral("sim:atmega8:") + dir.filePath(QStringLiteral("m8.sim"));
    writeTestFile(dir.filePath("ones.bin"), QByteArray(16, '\x01'));
    const struct
    {
        QStringList arguments;
        QString zirPort;
        int exitCode;
    } cases[] = {
        {{"test", "-p", "atmega8"}, state, 0},
        {{"test", "-p", "atmega8"}, QString(), 2},
        {{"test", "-p", "atmega8", "-P", dir.filePath("ttyUSB0")}, state, 1},
        {{"compare", "-p", "atmega8", dir.filePath("ones.bin")}, state, 3},
        {{"program", "-p", "atmega8", dir.filePath("ones.bin")}, state, 0},
        {{"compare", "-p", "atmega8", dir.filePath("ones.bin")}, state, 0},
    };
    for (const auto &c : cases) {
        const Finished run = zir(c.arguments, c.zirPort);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << "\n"
                                            << run.err.toStdString();
    }
}

TEST(ZirAsAProgram, aDeviceTheUserMayNotOpenNamesItsGroupAndTheFix)
{
    QTemporaryDir dir;
    // Another user must reach the folder; the "port" itself is closed to that user.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString port = dir.filePath(QStringLiteral("ttyUSB0"));
    writeTestFile(port, QByteArray());
    struct stat info;
    ASSERT_EQ(stat(QFile::encodeName(port).constData(), &info), 0);
    const QString group = QString::fromLocal8Bit(getgrgid(info.st_gid)->gr_name);
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (geteuid() == 0 && setpriv.isEmpty())
        GTEST_SKIP() << "running as root without setpriv";
    if (geteuid() != 0 && getegid() == info.st_gid)
        GTEST_SKIP() << "the test user is in the port's group";
    const struct
    {
        mode_t mode;
        QString message;
    } cases[] = {
        // Like a port of group dialout for a user outside it: joining the group is the fix.
        {0660, str(S::PortDenied).arg(port, group)},
        // A device no group may open: joining one would not help.
        {0000, str(S::PortDeniedToGroup).arg(port, group)},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(chmod(QFile::encodeName(port).constData(), c.mode), 0);
        QProcess process;
        const QStringList arguments = {"test", "-P", port, "-p", "s52"};
        if (geteuid() == 0) // the superuser opens anything: the refusal needs an ordinary user
            process.start(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                               ZIR_EXECUTABLE} +
                                       arguments);
        else
            process.start(QStringLiteral(ZIR_EXECUTABLE), arguments);
        const Finished run = finish(process);

        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(run.err), "zir: " + c.message + '\n');
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(ZirAsAProgram, progressIsOneLineRedrawnOnATerminalAndAbsentOnAPipe)
{
    QTemporaryDir dir;
    const QStringList read = {"read",    "-P", "sim:atmega8", "-p",
                              "atmega8", "-m", "eeprom",      dir.filePath("out.bin")};
    Pty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    const Finished shown = zirOnTerminal(read, pty);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.err.contains("\rLendo 100% (512 de 512 bytes) ")) << shown.err.toStdString();
    EXPECT_TRUE(shown.err.contains("\x1b[K"));
    EXPECT_FALSE(shown.err.contains('\n'));      // never a new line: the one line is redrawn
    EXPECT_TRUE(shown.err.endsWith("\r\x1b[K")); // and taken away at the end
    EXPECT_EQ(shown.out, str(S::Done).toUtf8() + '\n');

    Pty quiet;
    EXPECT_EQ(zirOnTerminal(read + QStringList{"-q"}, quiet).err, QByteArray());

    const Finished piped = zir(read);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, QByteArray());
    EXPECT_EQ(piped.out, str(S::Done).toUtf8() + '\n');
    EXPECT_EQ(readTestFile(dir.filePath("out.bin")), QByteArray(512, '\xFF'));
}

TEST(ZirAsAProgram, ctrlCInTheMiddleOfAProgrammingRunExits130)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s51.sim"));
    const QByteArray image = randomBytes(4096, 9);
    writeTestFile(dir.filePath("in.bin"), image);
    Pty pty;
    int signalsSent = 0;

    const Finished run =
        zirOnTerminal({"program", "-P", "sim:s51:" + path, "-p", "s51", dir.filePath("in.bin")},
                      pty, [&](const QByteArray &shown, QProcess &process) {
                          // Twice: a second Ctrl-C must not leave the lines driven either.
                          // "Gravando" alone on the AT89S51, which is written a page at a time.
                          if (signalsSent < 2 && shown.contains("Gravando")) {
                              kill(pid_t(process.processId()), SIGINT);
                              ++signalsSent;
                          }
                      });

    EXPECT_EQ(signalsSent, 2);
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.endsWith(str(S::ZirInterrupted).toUtf8() + "\r\n"))
        << run.err.right(200).toStdString();
    // Stopped partway: some of the file is in the chip, not all of it.
    const QByteArray flash = stateFileFlash(path, ChipModel::AT89S51);
    EXPECT_NE(flash, image);
    EXPECT_EQ(flash[0], image[0]);
}
