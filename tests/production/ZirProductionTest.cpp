/*
 * Runs the zir executable as a separate process on simulated chips and checks production over
 * several ports, rounds and signals. A test writes an image into a temporary directory and usually
 * names a state file in the port, as in sim:atmega8:path. Once the process has ended, that file is
 * loaded into a new SimChip to see what was written. Tests that just need a finished run use the
 * zir() helper; those that rewrite a file, send a signal or set the environment while starting zir
 * handle a QProcess themselves. Ports work side by side, so results are matched by port name or
 * compared as sets, not by order.
 */
#include "sim/SimChip.h"
#include "sim/SimStateFile.h"
#include "sim/VirtualClock.h"
#include "tests/support/ZirProcess.h"
#include "tests/files/FileTestHelpers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

namespace {

// Real time on simulated chips: a few seconds a run, more under the sanitizers.
Piped zir(const QStringList &arguments, const QByteArray &input = {})
{
    return runZirProgram(arguments, input, 120000);
}

// The flash a simulated chip's state file holds.
QByteArray flashOf(const QString &stateFile, ChipModel model, int bytes)
{
    // The file's contents go into a new chip of the given model. A file that does not load fails
    // the test here, though bytes are still returned.
    VirtualClock clock;
    SimChip chip(model, clock);
    EXPECT_EQ(SimStateFile::load(stateFile, chip), SimStateFile::LoadResult::Loaded)
        << qPrintable(stateFile);
    return chip.flash().left(bytes);
}

} // namespace

TEST(ZirProduction, threePortsAtOnceTheOneThatFailsDoesNotStopTheOthers)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(image, QByteArray::fromHex("0c9413000c94"));
    const QString a = dir.filePath(QStringLiteral("a.sim")),
                  b = dir.filePath(QStringLiteral("b.sim")),
                  c = dir.filePath(QStringLiteral("c.sim"));
    // The third socket holds an AT89S8252, which does not answer an ATmega8's instructions.
    const QString ports = QStringLiteral("sim:atmega8:%1,sim:atmega8:%2").arg(a, b);
    // Ports may come as a comma list in one -P, as several -P options, or both, as here.
    const Piped run = zir({"-p", "m8", "-P", ports, "-P", "sim:s8252:" + c, "-U",
                           "flash:w:" + image + ":r", "--progress", "json"});
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_EQ(flashOf(a, ChipModel::ATmega8, 6), QByteArray::fromHex("0c9413000c94"));
    EXPECT_EQ(flashOf(b, ChipModel::ATmega8, 6), QByteArray::fromHex("0c9413000c94"));

    // Lines of the three ports may be mixed on standard output, so the objects with an exit code
    // are kept by port name. That name is the text given to -P, the state file's path included.
    std::map<QString, QJsonObject> results;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        if (object.contains(QStringLiteral("exit")))
            results[object[QStringLiteral("port")].toString()] = object;
    }
    ASSERT_EQ(results.size(), 3u) << run.out.constData();
    EXPECT_EQ(results["sim:atmega8:" + a][QStringLiteral("exit")].toInt(), 0);
    EXPECT_EQ(results["sim:atmega8:" + b][QStringLiteral("exit")].toInt(), 0);
    EXPECT_EQ(results["sim:s8252:" + c][QStringLiteral("exit")].toInt(), 1);
    // The table is for people: on standard error, beside the JSON lines' standard output.
    EXPECT_TRUE(run.err.contains("Chips bons: 2, com falha: 1")) << run.err.constData();
}

// Two chips, each behind an FT232R of its own, programmed side by side through the stream.
TEST(ZirProduction, twoFt232rAdaptersProgramTheirChipsSideBySide)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(image, QByteArray::fromHex("0c9413000c94"));
    const QString a = dir.filePath(QStringLiteral("a.sim")),
                  b = dir.filePath(QStringLiteral("b.sim"));
    const QString ports = QStringLiteral("sim:atmega8+ft232r:%1,sim:atmega8+ft232r:%2").arg(a, b);
    const Piped run = zir({"-p", "m8", "-P", ports, "-U", "flash:w:" + image + ":r"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(flashOf(a, ChipModel::ATmega8, 6), QByteArray::fromHex("0c9413000c94"));
    EXPECT_EQ(flashOf(b, ChipModel::ATmega8, 6), QByteArray::fromHex("0c9413000c94"));
}

TEST(ZirProduction, roundsFromAPipeNumberEveryChipAndLogIt)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(image, QByteArray::fromHex("0102030405"));
    const QString serialFile = dir.filePath(QStringLiteral("serial"));
    // The counter file holds the next number to use. Its 700 takes the place of the 1 in --serial,
    // and three rounds of two chips use 700 to 705, which leaves 706.
    writeTestFile(serialFile, "700\n");
    const QString log = dir.filePath(QStringLiteral("lote.csv"));
    const QString a = dir.filePath(QStringLiteral("a.sim")),
                  b = dir.filePath(QStringLiteral("b.sim"));
    const Piped run = zir({"-p", "atmega8", "-P", "sim:atmega8:" + a, "-P", "sim:atmega8:" + b,
                           "-U", "flash:w:" + image, "--serial", "flash:8:1", "--serial-file",
                           serialFile, "--log", log, "--repeat", "3"},
                          "\n\n\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // The prompt comes between rounds, so three rounds show it twice.
    EXPECT_EQ(run.err.count("Coloque o próximo chip, pressione RESET e Enter (q para sair)"), 2);
    QFile serials(serialFile);
    ASSERT_TRUE(serials.open(QIODevice::ReadOnly));
    EXPECT_EQ(serials.readAll(), QByteArray("706\n"));
    // The last round's chips: 704 and 705, one each, after the file's bytes and a gap of 0xFF.
    const QByteArray ina = flashOf(a, ChipModel::ATmega8, 10),
                     inb = flashOf(b, ChipModel::ATmega8, 10);
    EXPECT_EQ(ina.left(8), QByteArray::fromHex("0102030405ffffff"));
    // The number is stored in two bytes, low byte first: 704 is 0x02C0, so c0 02, and 705 is c1
    // 02. A set is compared because either port may get either number of a round.
    QSet<QByteArray> last = {ina.mid(8), inb.mid(8)};
    EXPECT_EQ(last, (QSet<QByteArray>{QByteArray::fromHex("c002"), QByteArray::fromHex("c102")}));

    QFile rows(log);
    ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
    // trimmed() drops the final line feed, which would otherwise add an empty entry. Six chips
    // with two rows each and the header make 13.
    const QList<QByteArray> lines = rows.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 13); // the header, then "em andamento" and the result of each chip
    QSet<QByteArray> numbers;
    const int serialColumn = lines[0].split(',').indexOf("serie");
    for (const QByteArray &line : lines.mid(1)) {
        if (line.contains(",em andamento,"))
            continue;
        EXPECT_TRUE(line.contains(",ATmega8,1E 93 07,")) << line.constData();
        EXPECT_TRUE(line.contains(",Concluído,")) << line.constData();
        numbers << line.split(',').value(serialColumn);
    }
    // Six result rows must give six different numbers; one used twice would leave the set short.
    EXPECT_EQ(numbers, (QSet<QByteArray>{"700", "701", "702", "703", "704", "705"}));
}

TEST(ZirProduction, watchProgramsEachWholeRewriteAndNeverAHalfWrittenOne)
{
    QTemporaryDir dir;
    const QString hex = dir.filePath(QStringLiteral("app.hex"));
    // Intel HEX: four data bytes at address 0, then the end record. The checksum brings the
    // record's sum to zero modulo 256: 04+01+02+03+04 is 0E, and 0E+F2 is 100.
    writeTestFile(hex, ":0400000001020304F2\n:00000001FF\n");
    const QString state = dir.filePath(QStringLiteral("m8.sim"));
    QProcess process;
    process.start(QStringLiteral(ZIR_EXECUTABLE),
                  {"-p", "m8", "-P", "sim:atmega8:" + state, "-U", "flash:w:" + hex, "--watch"});
    QByteArray err;
    // Waits until the message has appeared the given number of times since the start, not since
    // the last call, for up to 600 turns of 100 ms, about a minute. Output gathers in err, so a
    // message split between two reads is still found.
    const auto waitFor = [&](int waits) {
        for (int i = 0; i < 600 && err.count("Aguardando uma nova vers") < waits; ++i) {
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        return err.count("Aguardando uma nova vers") >= waits;
    };
    ASSERT_TRUE(waitFor(1)) << err.constData();
    // A build still writing: no end record yet. It must not be programmed.
    writeTestFile(hex, ":0400000011121314B2\n");
    // The data record is valid by itself, with the right checksum, so the missing end record is
    // all that marks the file as unfinished. The pause gives zir real time to notice the change,
    // and the count must stay at 1.
    QThread::msleep(1500);
    err += process.readAllStandardError();
    EXPECT_EQ(err.count("Aguardando uma nova vers"), 1) << err.constData();
    writeTestFile(hex, ":0400000011121314B2\n:00000001FF\n");
    ASSERT_TRUE(waitFor(2)) << err.constData();
    ::kill(pid_t(process.processId()), SIGINT);
    // The state file is read after the process has ended, when zir can no longer change it. The
    // exit code 130 is 128 plus 2, the number of SIGINT.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 130) << err.constData();
    EXPECT_EQ(flashOf(state, ChipModel::ATmega8, 4), QByteArray::fromHex("11121314"));
    // One for each complete file, the first and the last; the version without an end record adds
    // none.
    EXPECT_EQ(err.count("Concluído"), 2) << err.constData();
}

TEST(ZirProduction, aSerialNumberIsWrittenOnItsOwnWhereTheListWritesNoFile)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(image, QByteArray::fromHex("0102"));
    const QString state = dir.filePath(QStringLiteral("m8.sim"));
    // The list has no eeprom operation to carry the number, so it gets a write of its own. 0x1234
    // goes to address 2 low byte first, as 34 12, and bytes 0 and 1 stay erased.
    const Piped run = zir({"-p", "m8", "-P", "sim:atmega8:" + state, "-U", "flash:w:" + image,
                           "--serial", "eeprom:2:0x1234"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // Loaded here and not through flashOf, because the EEPROM is checked as well.
    VirtualClock clock;
    SimChip chip(ChipModel::ATmega8, clock);
    ASSERT_EQ(SimStateFile::load(state, chip), SimStateFile::LoadResult::Loaded);
    EXPECT_EQ(chip.flash().left(2), QByteArray::fromHex("0102"));
    EXPECT_EQ(chip.eeprom().left(4), QByteArray::fromHex("ffff3412"));
}

// A verb is the operation list it stands for: erase on every port at once.
TEST(ZirProduction, aVerbRunsOnEveryPortAsItsList)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(image, QByteArray::fromHex("0102"));
    const QString ports =
        QStringLiteral("sim:atmega8:%1,sim:atmega8:%2")
            .arg(dir.filePath(QStringLiteral("a.sim")), dir.filePath(QStringLiteral("b.sim")));
    // The chips must hold something other than 0xFF first, or finding ffff after the erase would
    // prove nothing. Both commands name the same state files, so the second run finds what the
    // first one wrote.
    ASSERT_EQ(zir({"program", "-p", "m8", "-P", ports, image}).exitCode, 0);
    for (const char *name : {"a.sim", "b.sim"})
        EXPECT_EQ(flashOf(dir.filePath(QLatin1String(name)), ChipModel::ATmega8, 2),
                  QByteArray::fromHex("0102"));
    const Piped erased = zir({"erase", "-p", "m8", "-P", ports});
    EXPECT_EQ(erased.exitCode, 0) << erased.err.constData();
    for (const char *name : {"a.sim", "b.sim"})
        EXPECT_EQ(flashOf(dir.filePath(QLatin1String(name)), ChipModel::ATmega8, 2),
                  QByteArray::fromHex("ffff"));
}

// -p auto on several ports: every chip of the first round is found first, and they must be
// the same part before anything is written.
TEST(ZirProduction, autoFindsTheSamePartOnEveryPortOrWritesNothing)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(image, QByteArray::fromHex("0c9413000c94"));
    const QString a = dir.filePath(QStringLiteral("a.sim")),
                  b = dir.filePath(QStringLiteral("b.sim")),
                  c = dir.filePath(QStringLiteral("c.sim")),
                  d = dir.filePath(QStringLiteral("d.sim"));
    const Piped same = zir({"-p", "auto", "-P", "sim:atmega8:" + a + ",sim:atmega8:" + b, "-U",
                            "flash:w:" + image + ":r"});
    EXPECT_EQ(same.exitCode, 0) << same.err.constData();
    EXPECT_TRUE(same.err.startsWith("zir: -p auto: ATmega8 (assinatura 1E 93 07).\n"))
        << same.err.constData();
    EXPECT_EQ(flashOf(a, ChipModel::ATmega8, 6), QByteArray::fromHex("0c9413000c94"));
    EXPECT_EQ(flashOf(b, ChipModel::ATmega8, 6), QByteArray::fromHex("0c9413000c94"));

    // c and d are new state files, so their chips start blank, while a and b already hold the
    // image. The two signatures differ in just the last byte, 07 against 08.
    const Piped mixed = zir({"-p", "auto", "-P", "sim:atmega8:" + d, "-P", "sim:atmega8535:" + c,
                             "-U", "flash:w:" + image + ":r"});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_TRUE(mixed.err.startsWith(
        "zir: -p auto: as portas não acharam o mesmo chip; dê o chip com -p.\n"))
        << mixed.err.constData();
    EXPECT_TRUE(mixed.err.contains("ATmega8535 (assinatura 1E 93 08)")) << mixed.err.constData();
    // flashOf expects the file to load, so a chip that was found but not written must still leave
    // a state file.
    EXPECT_EQ(flashOf(c, ChipModel::ATmega8535, 6), QByteArray(6, '\xFF'));
    EXPECT_EQ(flashOf(d, ChipModel::ATmega8, 6), QByteArray(6, '\xFF'));
}

// The prompt for the next chip waits on the operator's terminal, and gives way to a signal at
// once: the run ends with the signal's code, the round's rows already written.
TEST(ZirProduction, aSignalAtTheNextChipPromptEndsTheRunAtOnce)
{
    // The exit code is 128 plus the signal's number: 2 for SIGINT gives 130, 15 for SIGTERM gives
    // 143 and 1 for SIGHUP gives 129.
    const struct
    {
        int signal;
        int code;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("app.bin"));
        writeTestFile(image, QByteArray::fromHex("0102"));
        const QString log = dir.filePath(QStringLiteral("lote.csv"));
        // Declared before the process and so destroyed after it: the terminal outlasts the zir
        // that reads from it. The test types nothing into it.
        Pty terminal;
        ASSERT_FALSE(terminal.slave().isEmpty());
        QProcess process;
        process.setStandardInputFile(terminal.slave());
        process.start(QStringLiteral(ZIR_EXECUTABLE),
                      {"-p", "m8", "-P", "sim:atmega8:" + dir.filePath(QStringLiteral("a.sim")),
                       "-U", "flash:w:" + image, "--log", log, "--repeat"});
        QByteArray err;
        // The signal must wait for the prompt; sent earlier, it would meet zir while programming,
        // which is another case. The wait is limited to about a minute.
        for (int i = 0; i < 600 && !err.contains("Coloque o próximo chip"); ++i) {
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("Coloque o próximo chip")) << err.constData();
        ::kill(pid_t(process.processId()), c.signal);
        const bool ended = process.waitForFinished(5000);
        EXPECT_TRUE(ended) << "still waiting for Enter";
        // A process that is still running has no exit code to check, so it is killed and waited
        // for before the next signal's turn.
        if (!ended) {
            process.kill();
            process.waitForFinished();
            continue;
        }
        // zir has to catch the signal and return the code itself; dying from the signal would show
        // as CrashExit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.code);
        const QByteArray rows = readTestFile(log);
        EXPECT_EQ(rows.count('\n'), 3) << rows.constData(); // the header, then the chip's two
        EXPECT_TRUE(rows.contains(",Concluído,")) << rows.constData();
    }
}

// A serial port object lives on a thread Qt accepts for it. A pseudo-terminal among the ports
// opens as a port and refuses its line calls; with Qt's warnings fatal, zir must still end
// normally, that port failed and the other done.
TEST(ZirProduction, aTerminalAmongThePortsDrawsNoQtWarning)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(image, QByteArray::fromHex("0102"));
    Pty terminal;
    ASSERT_FALSE(terminal.slave().isEmpty());
    QProcess process;
    // setProcessEnvironment replaces the whole environment, so the system's is copied first and
    // one variable added. With it set, Qt aborts at a warning, and the exit status would then be
    // CrashExit.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The first port names no state file, so its success is read from the summary's counts and not
    // from its flash.
    process.start(
        QStringLiteral(ZIR_EXECUTABLE),
        {"-p", "m8", "-P", "sim:atmega8," + terminal.slave(), "-U", "flash:w:" + image + ":r"});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QByteArray err = process.readAllStandardError();
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(process.exitCode(), 1) << err.constData();
    EXPECT_FALSE(err.contains("QSocketNotifier")) << err.constData();
    // Without --progress json the summary goes to standard output; the three-port run, which uses
    // it, has the summary on standard error.
    EXPECT_TRUE(out.contains("Chips bons: 1, com falha: 1")) << out.constData();
}
