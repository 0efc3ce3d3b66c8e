/*
 * Drives production runs end to end with callbacks in place of real chips, and checks what a run
 * leaves behind: its exit code, its two text streams, the log and the serial counter file. Most
 * tests fill a Bench, whose run() feeds scripted operator input to runProduction and builds each
 * chip's outcome from the exit code the test chooses. The watch test calls runProduction itself
 * because it needs its own clock and file hash, and the last test steps a Production object by
 * hand. Log columns are checked by position: 1 is the port, 7 the serial, 8 the result and 9 the
 * byte count.
 */
#include "production/ProductionRun.h"
#include "production/ProductionLog.h"
#include "resources/StringTable.h"
#include "tests/files/FileTestHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>

namespace {

// Skipping empty parts drops the piece after the final newline, so the size is the number of
// non-empty lines. A file that cannot be opened gives the same empty list as an empty one.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A run without chips: the body says what each port did.
struct Bench
{
    ProductionOptions options;
    ProductionContext context;
    QString input, out, err;
    // Held while serialsSeen grows, so ports that finish at the same moment cannot corrupt it. It
    // does not cover exitCodeOf: a hook that changes shared state while several ports run needs
    // its own protection.
    std::mutex mutex;
    std::vector<std::pair<int, quint64>> serialsSeen; // port, serial
    std::function<int(const ChipRound &)> exitCodeOf = [](const ChipRound &) { return 0; };

    int run()
    {
        // These streams live only as long as this call and context.answer captures one of them, so
        // the callback must not be used after run() returns. A further run() would install a new
        // one and read input from its start again.
        QTextStream in(&input, QIODevice::ReadOnly), outStream(&out), errStream(&err);
        context.answer = [&]() -> std::optional<QString> {
            const QString line = in.readLine();
            // The test is for null, not for empty: a bare Enter gives an empty line and means go
            // on, while the end of the input gives a null one and becomes nullopt.
            return line.isNull() ? std::nullopt : std::optional<QString>(line);
        };
        // Filled in only when the test has set no callback of its own.
        if (!context.interrupted)
            context.interrupted = [] { return false; };
        return runProduction(
            options, context,
            [&](const ChipRound &chip) {
                // Two reports for each chip, whatever its exit code; the JSON test counts on this
                // number.
                chip.progress(QStringLiteral("flash:w"), QStringLiteral("Gravando"), 50, 100);
                chip.progress(QStringLiteral("flash:w"), QStringLiteral("Gravando"), 100, 100);
                PortOutcome outcome;
                outcome.exitCode = exitCodeOf(chip);
                outcome.result = outcome.exitCode == 0 ? QStringLiteral("Concluído")
                                                       : QStringLiteral("Erro de comunicação");
                outcome.chip = QStringLiteral("ATmega8");
                outcome.signature = QStringLiteral("1E 93 07");
                outcome.bytes = outcome.exitCode == 0 ? 100 : 0;
                std::lock_guard<std::mutex> lock(mutex);
                // A run without numbering gives the chip no serial, and nothing is recorded for
                // it.
                if (chip.serial)
                    serialsSeen.emplace_back(chip.port, *chip.serial);
                return outcome;
            },
            outStream, errStream);
    }
};

} // namespace

TEST(ProductionRun, roundsFollowTheEntersOfAPipeUntilItsEndOrQ)
{
    // For "\n" with a count of 3, the Enter starts round 2 and the next read meets the end of the
    // input, so 2 rounds are run.
    const struct
    {
        const char *input;
        int repeat; // 0: --repeat without a count
        int rounds;
    } cases[] = {
        {"\n\n\n\n\n", 3, 3}, // the count ends it with Enters left over
        {"\n", 3, 2},         // the end of the input ends it
        {"\nq\n\n", 0, 2},    // q ends it
        {"", 0, 1},
    };
    for (const auto &c : cases) {
        Bench bench;
        bench.options.ports = QStringList{QStringLiteral("sim:atmega8")};
        bench.options.repeat = true;
        bench.options.rounds = c.repeat;
        bench.input = QString::fromLatin1(c.input);
        int rounds = 0;
        bench.exitCodeOf = [&](const ChipRound &chip) {
            // Rounds count from 1, so the last value stored is also the number of rounds run.
            rounds = chip.round;
            return 0;
        };
        EXPECT_EQ(bench.run(), 0) << c.input;
        EXPECT_EQ(rounds, c.rounds) << c.input;
        // The prompt follows each round except the one that completes the count. Five Enters with
        // a count of 3 give 2 prompts for 3 rounds; a single Enter with the same count gives 2
        // prompts for 2 rounds, the second left without an answer.
        EXPECT_EQ(bench.err.count(QStringLiteral("Coloque o próximo chip, pressione RESET e Enter "
                                                 "(q para sair)")),
                  c.rounds == c.repeat ? c.rounds - 1 : c.rounds)
            << c.input;
        // With one port and no failures, the good chips equal the rounds.
        EXPECT_TRUE(
            bench.out.contains(QStringLiteral("Chips bons: %1, com falha: 0").arg(c.rounds)))
            << qPrintable(bench.out);
    }
}

TEST(ProductionRun, serialNumbersGoOnFromTheFileAndAFailedChipKeepsItsNumberInTheLog)
{
    QTemporaryDir dir;
    const QString serialFile = dir.filePath(QStringLiteral("serial"));
    const QString logFile = dir.filePath(QStringLiteral("lote.csv"));
    // The file holds the next number to give out, not the last one used.
    writeTestFile(serialFile, "1000\n");

    Bench bench;
    bench.options.ports =
        QStringList{QStringLiteral("sim:atmega8:a"), QStringLiteral("sim:atmega8:b")};
    bench.options.repeat = true;
    bench.options.rounds = 2;
    // The third value is the first number when there is no serial file. Here the file's 1000 takes
    // its place, so the 1 must not show up in the results.
    bench.options.serial = SerialNumbering{false, 0x1FFE, 1, 2};
    bench.options.serialFile = serialFile;
    bench.options.logFile = logFile;
    bench.context.operationsText = QStringLiteral("flash:w:main.hex");
    bench.context.inputFile = dir.filePath(QStringLiteral("main.hex"));
    bench.input = QStringLiteral("\n");
    // The second port's first chip does not answer.
    bench.exitCodeOf = [](const ChipRound &chip) { return chip.port == 1 && chip.round == 1; };
    // One failed chip decides the exit code of the run, even though the round after it is good.
    EXPECT_EQ(bench.run(), 1);

    // A set, because which port gets which number within a round is not fixed. Two ports over two
    // rounds make four chips, so a number given out twice would leave one of the four expected
    // values missing.
    std::set<quint64> numbers;
    for (const auto &seen : bench.serialsSeen)
        numbers.insert(seen.second);
    EXPECT_EQ(numbers, (std::set<quint64>{1000, 1001, 1002, 1003}));
    // Four numbers taken from 1000 leave 1004 as the next one, the failed chip's number included.
    EXPECT_EQ(linesOf(serialFile), QStringList{QStringLiteral("1004")});

    // Two rows a chip: "em andamento" before it is touched, its result after; the last row
    // of each number is what became of it.
    const QStringList rows = linesOf(logFile);
    // The header plus 2 ports x 2 rounds x 2 rows makes 9. Later checks index into the rows, so a
    // wrong count has to stop the test here.
    ASSERT_EQ(rows.size(), 9) << qPrintable(rows.join('\n'));
    EXPECT_TRUE(rows[0].startsWith(QLatin1String("data_hora,porta,chip,")));
    std::map<QString, QStringList> lastRow;
    int inProgress = 0;
    for (const QString &row : rows.mid(1)) {
        const QStringList fields = row.split(QLatin1Char(','));
        // Splitting at commas is enough only because no field in this test contains one.
        ASSERT_EQ(fields.size(), 13) << qPrintable(row);
        EXPECT_TRUE(QDateTime::fromString(fields[0], Qt::ISODate).isValid()) << qPrintable(row);
        EXPECT_EQ(fields[4], QLatin1String("flash:w:main.hex"));
        if (fields[8] == QLatin1String("em andamento")) {
            ++inProgress;
            // A chip's starting row has to be the first with its number. This fails if the result
            // was logged earlier or if another chip already had the same number.
            EXPECT_EQ(lastRow.count(fields[7]), 0u) << qPrintable(row);
        }
        lastRow[fields[7]] = fields;
    }
    EXPECT_EQ(inProgress, 4);
    int failedRows = 0;
    std::set<QString> logged;
    for (const auto &[serial, fields] : lastRow) {
        logged.insert(serial);
        EXPECT_NE(fields[8], QLatin1String("em andamento"));
        if (fields[8] == QString::fromUtf8("Erro de comunicação")) {
            ++failedRows;
            EXPECT_EQ(fields[1], QLatin1String("sim:atmega8:b"));
            // The bench reports 0 bytes for a failed chip, and the log has to carry that through.
            EXPECT_EQ(fields[9], QLatin1String("0"));
        }
    }
    EXPECT_EQ(failedRows, 1);
    EXPECT_EQ(logged, (std::set<QString>{QStringLiteral("1000"), QStringLiteral("1001"),
                                         QStringLiteral("1002"), QStringLiteral("1003")}));
    EXPECT_TRUE(bench.out.contains(QStringLiteral("Chips bons: 3, com falha: 1")));
}

TEST(ProductionRun, jsonLinesOnStandardOutputAndTheTableOnStandardError)
{
    Bench bench;
    bench.options.ports = QStringList{QStringLiteral("sim:s52"), QStringLiteral("sim:atmega8")};
    bench.options.jsonProgress = true;
    bench.exitCodeOf = [](const ChipRound &chip) { return chip.port == 1 ? 3 : 0; };
    // The run returns the failing port's own code, 3, rather than a general 1.
    EXPECT_EQ(bench.run(), 3);
    std::map<QString, QJsonObject> results;
    int progressLines = 0;
    for (const QString &line : bench.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        // Each line is parsed alone, so a table line or a broken object on standard output fails
        // here.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(line);
        // Only progress objects carry "done"; the rest are taken as port results and stored under
        // the port name.
        if (object.contains(QStringLiteral("done"))) {
            ++progressLines;
            EXPECT_EQ(object[QStringLiteral("op")].toString(), QLatin1String("flash:w"));
            EXPECT_EQ(object[QStringLiteral("total")].toInt(), 100);
        } else {
            results[object[QStringLiteral("port")].toString()] = object;
        }
    }
    // Two ports with two progress reports each.
    EXPECT_EQ(progressLines, 4);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[QStringLiteral("sim:s52")][QStringLiteral("exit")].toInt(), 0);
    EXPECT_EQ(results[QStringLiteral("sim:atmega8")][QStringLiteral("exit")].toInt(), 3);
    // The table's heading word serves as its marker: it must reach standard error and stay out of
    // the JSON stream.
    EXPECT_TRUE(bench.err.contains(QStringLiteral("porta")));
    EXPECT_FALSE(bench.out.contains(QStringLiteral("porta")));
}

// kill -9 at any moment leaves every number taken in the log: before a chip is touched its
// number has left the counter and its row, "em andamento", is on the disk.
TEST(ProductionRun, aChipIsLoggedInProgressWithItsNumberBeforeItIsTouched)
{
    // Without numbering the starting row is still required, with an empty serial field.
    for (bool numbered : {true, false}) {
        SCOPED_TRACE(numbered);
        QTemporaryDir dir;
        const QString serialFile = dir.filePath(QStringLiteral("serial"));
        const QString logFile = dir.filePath(QStringLiteral("lote.csv"));
        writeTestFile(serialFile, "1000\n");
        Bench bench;
        bench.options.ports = QStringList{QStringLiteral("sim:a"), QStringLiteral("sim:b")};
        if (numbered) {
            bench.options.serial = SerialNumbering{true, 0, 1, 2};
            bench.options.serialFile = serialFile;
        }
        bench.options.logFile = logFile;
        // Atomic because the hook runs outside the bench's mutex and two ports may be in it at
        // once.
        std::atomic<int> touched{0};
        bench.exitCodeOf = [&](const ChipRound &chip) {
            ++touched;
            const QString port = bench.options.ports[chip.port];
            const QString serial = chip.serial ? QString::number(*chip.serial) : QString();
            // The checks run inside the chip's body, so they see the files as they are while the
            // chip is being worked on. The commas around the port and the result make the filters
            // match whole fields.
            const QStringList started =
                linesOf(logFile).filter(QStringLiteral(",%1,").arg(port)).filter(",em andamento,");
            // Exactly one row, as the port has a single chip in this run.
            EXPECT_EQ(started.size(), 1) << qPrintable(port);
            if (!started.isEmpty()) {
                // Without numbering, serial is a null string; it compares equal to the empty field
                // because QString's equality does not tell null from empty.
                EXPECT_EQ(started[0].split(QLatin1Char(','))[7], serial);
            }
            if (chip.serial) {
                // Greater, not exactly one more: the chip with 1000 may find 1001 or, if the other
                // port has taken its number too, 1002. A missing line reads as 0 and fails the
                // check.
                EXPECT_GT(linesOf(serialFile).value(0).toULongLong(), *chip.serial);
            }
            return 0;
        };
        EXPECT_EQ(bench.run(), 0) << qPrintable(bench.err);
        EXPECT_EQ(touched, 2);
    }
}

// A chip's row is part of its result: one that cannot be written fails the chip, in the exit
// code and its JSON object too, and the run ends after that round saying why.
TEST(ProductionRun, aLogRowThatCannotBeWrittenFailsItsChipAndEndsTheRun)
{
    // In the first case no chip was touched, so 1000 is still the next number. In the second the
    // chip was touched before its result row failed, so 1000 is spent and the file says 1001.
    const struct
    {
        const char *name;
        int failingRow;
        int touched;
        int linesLeft; // whole rows only: a row cut short is taken away again
        const char *serialAfter;
    } cases[] = {
        {"the first row, before the chip", 1, 0, 0, "1000\n"},
        {"the second row, with the chip's result", 2, 1, 2, "1001\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString serialFile = dir.filePath(QStringLiteral("serial"));
        const QString logFile = dir.filePath(QStringLiteral("lote.csv"));
        writeTestFile(serialFile, "1000\n");
        Bench bench;
        bench.options.ports = QStringList{QStringLiteral("sim:atmega8")};
        bench.options.repeat = true;
        bench.options.rounds = 2;
        bench.options.serial = SerialNumbering{true, 0, 1, 2};
        bench.options.serialFile = serialFile;
        bench.options.logFile = logFile;
        bench.options.jsonProgress = true;
        bench.context.operationsText = QStringLiteral("flash:w:main.hex");
        bench.input = QStringLiteral("\n"); // the operator would go on
        int touched = 0;
        bench.exitCodeOf = [&](const ChipRound &) {
            ++touched;
            return 0;
        };
        // The file may hold the header and the rows before the failing one, and a little more.
        ProductionRecord first;
        // Only the length of this row matters, so its time may differ from the logged one. The
        // other fields have to be as long as those the run writes, or the limit would cut at a
        // different row.
        first.when = QDateTime::currentDateTime();
        first.port = bench.options.ports[0];
        first.operations = bench.context.operationsText;
        first.serial = QStringLiteral("1000");
        first.result = QStringLiteral("em andamento");
        // The 8 spare bytes let the failing row begin but not finish, which leaves a partial row
        // to be removed. In the first case the header alone would fit, yet linesLeft is 0: it must
        // not stay behind without a row.
        const qint64 room = ProductionLog::header().size() +
                            (c.failingRow > 1 ? ProductionLog::row(first).size() : 0) + 8;
        int code = 0;
        {
            // The inner block ends this object's life as soon as the run returns, before the files
            // are checked.
            const FileSizeLimit limit{rlim_t(room)};
            code = bench.run();
        }
        EXPECT_EQ(code, 1);
        EXPECT_EQ(touched, c.touched);
        EXPECT_EQ(linesOf(logFile).size(), c.linesLeft);
        const QByteArray logged = readTestFile(logFile);
        // A cut row would leave the log without a newline at its end.
        EXPECT_TRUE(logged.isEmpty() || logged.endsWith('\n'));
        EXPECT_EQ(readTestFile(serialFile), QByteArray(c.serialAfter));

        const QString reason =
            QStringLiteral("Registro de produção %1: arquivo grande demais").arg(logFile);
        QJsonObject result;
        for (const QString &line : bench.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            if (object.contains(QStringLiteral("exit")))
                result = object;
        }
        // A missing result object would read as 0 here, so this also proves that one was printed.
        EXPECT_EQ(result[QStringLiteral("exit")].toInt(), 1);
        // In the second case the bench reported success with exit code 0; the log failure has to
        // replace both the code and the result text.
        EXPECT_EQ(result[QStringLiteral("result")].toString(), reason);
        EXPECT_EQ(result[QStringLiteral("op")].toString(), QLatin1String("log"));
        EXPECT_TRUE(bench.err.contains(str(S::ProductionStopped).arg(reason)))
            << qPrintable(bench.err);
        // The count allows a second round and an Enter is waiting, so a missing prompt shows that
        // the log failure itself ended the run.
        EXPECT_FALSE(bench.err.contains(str(S::ProductionNextChip)));
        EXPECT_TRUE(bench.err.contains(QStringLiteral("Chips bons: 0, com falha: 1")));
    }
}

TEST(ProductionRun, aNumberThatDoesNotFitIsRefusedBeforeAnyChipIsTouched)
{
    QTemporaryDir dir;
    const QString serialFile = dir.filePath(QStringLiteral("serial"));
    // One past what fits: the numbering is 2 bytes wide and holds at most 65535.
    writeTestFile(serialFile, "65536\n");
    Bench bench;
    bench.options.ports = QStringList{QStringLiteral("sim:a"), QStringLiteral("sim:b")};
    bench.options.repeat = true;
    bench.options.serial = SerialNumbering{true, 0, 1, 2};
    bench.options.serialFile = serialFile;
    bench.input = QStringLiteral("\n\n");
    int touched = 0;
    bench.exitCodeOf = [&](const ChipRound &) {
        ++touched;
        return 0;
    };
    EXPECT_EQ(bench.run(), 1);
    EXPECT_EQ(touched, 0);
    // A refused number leaves the counter as it was.
    EXPECT_EQ(readTestFile(serialFile), QByteArray("65536\n"));
    const QString reason = str(S::SerialFileUsedUp).arg(serialFile, QStringLiteral("65536")).arg(2);
    EXPECT_TRUE(bench.err.contains(str(S::ProductionStopped).arg(reason))) << qPrintable(bench.err);
    // Both ports count as failed although no chip was touched. The total of 2 also shows that a
    // single round was counted, despite the Enters still available.
    EXPECT_TRUE(bench.out.contains(QStringLiteral("Chips bons: 0, com falha: 2")));
}

// The table's port lines show the last round; a chip that failed before it is listed below.
TEST(ProductionRun, theEndTableListsEveryFailedChipOfEveryRound)
{
    Bench bench;
    bench.options.ports = QStringList{QStringLiteral("sim:atmega8:a")};
    bench.options.repeat = true;
    bench.options.rounds = 3;
    // There is no serial file, so numbering starts at 700 and rounds 1 to 3 get 700, 701 and 702.
    bench.options.serial = SerialNumbering{true, 0, 700, 2};
    bench.input = QStringLiteral("\n\n");
    // A failed chip does not stop a repeating run; round 3 still takes place and succeeds.
    bench.exitCodeOf = [](const ChipRound &chip) { return chip.round == 2 ? 1 : 0; };
    EXPECT_EQ(bench.run(), 1);
    EXPECT_TRUE(bench.out.contains(QString::fromUtf8("sim:atmega8:a  ATmega8  Concluído  100")))
        << qPrintable(bench.out);
    // The spacing is part of the check. The port line ends in 702, from the last round, while the
    // failure list keeps 701 from round 2.
    EXPECT_TRUE(
        bench.out.contains(QString::fromUtf8("s   702\n"
                                             "Chips com falha:\n"
                                             "rodada  porta          série  causa\n"
                                             "2       sim:atmega8:a  701    Erro de comunicação\n"
                                             "Chips bons: 2, com falha: 1\n")))
        << qPrintable(bench.out);
}

// What to check is the same each time a port's chip fails the same way: it is said once.
TEST(ProductionRun, adviceIsSaidOncePerPortHoweverOftenItsChipsCallForIt)
{
    Bench bench;
    bench.options.ports = QStringList{QStringLiteral("sim:a"), QStringLiteral("sim:b")};
    bench.options.repeat = true;
    bench.options.rounds = 3;
    bench.input = QStringLiteral("\n\n");
    // The advice is given six times, for 2 ports over 3 rounds, and must come out once under each
    // port's name. Dropping repeats by text alone would lose the second port's line.
    bench.exitCodeOf = [](const ChipRound &chip) {
        chip.advise(QStringLiteral("Confira o cabo"));
        return 1;
    };
    EXPECT_EQ(bench.run(), 1);
    EXPECT_EQ(bench.err.count(QStringLiteral("sim:a: Confira o cabo\n")), 1)
        << qPrintable(bench.err);
    EXPECT_EQ(bench.err.count(QStringLiteral("sim:b: Confira o cabo\n")), 1);
}

// --watch compares against the file as the round read it: one rewritten while the round
// programmed the old version starts another round, with no further change needed.
TEST(ProductionRun, watchStartsAnotherRoundForAFileRewrittenWhileARoundRan)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("app.bin"));
    writeTestFile(file, "old");
    ProductionOptions options;
    options.ports = QStringList{QStringLiteral("sim:atmega8")};
    options.watch = true;
    ProductionContext context;
    context.inputFile = file;
    int elapsedMs = 0;
    QList<QByteArray> programmed;
    // Waiting only adds to a counter, so the test takes no real time between looks at the file.
    context.sleepMs = [&](int ms) { elapsedMs += ms; };
    // Ends the watch once both versions are programmed. The limit of 10000 simulated milliseconds
    // makes a missed rewrite fail the comparison below instead of looping on.
    context.interrupted = [&] { return programmed.size() == 2 || elapsedMs > 10000; };
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = runProduction(
        options, context,
        [&](const ChipRound &) {
            // Read before the rewrite below, so these bytes are what the round programmed.
            const QByteArray read = readTestFile(file);
            programmed << read;
            if (programmed.size() == 1)
                writeTestFile(file, "new"); // the build finishes while the chip is written
            PortOutcome outcome;
            outcome.exitCode = 0;
            outcome.result = QStringLiteral("Concluído");
            // Hashes the bytes read above, not the file as it is now. After round 1 this is the
            // hash of "old" while the file holds "new", and that difference calls for round 2.
            outcome.inputSha256 = QString::fromLatin1(
                QCryptographicHash::hash(read, QCryptographicHash::Sha256).toHex());
            return outcome;
        },
        outStream, errStream);
    EXPECT_EQ(programmed, (QList<QByteArray>{"old", "new"})) << qPrintable(err);
    EXPECT_EQ(code, 130); // a watch ends as Ctrl-C ends it
}

// The run's steps taken one by one: the outputs opened, one chip's round, then the next
// round decided. The chip's result row names its round's number and follows its first row.
TEST(ProductionSteps, aChipsRoundTakesItsNumberLogsItTwiceAndTheNextRoundFollowsTheOperator)
{
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("lote.csv"));
    ProductionOptions options;
    options.ports = QStringList{QStringLiteral("sim:a")};
    options.repeat = true;
    options.serial = SerialNumbering{true, 0, 41, 2};
    options.logFile = logFile;
    ProductionContext context;
    context.operationsText = QStringLiteral("flash:w:main.hex");
    QStringList answers{QStringLiteral(""), QStringLiteral("q")};
    // There are just two answers, and takeFirst needs a non-empty list, so a third question would
    // break the test.
    context.answer = [&]() -> std::optional<QString> { return answers.takeFirst(); };
    context.interrupted = [] { return false; };
    std::optional<quint64> seen;
    const std::function<PortOutcome(const ChipRound &)> body = [&](const ChipRound &chip) {
        seen = chip.serial;
        EXPECT_EQ(linesOf(logFile).size(), 2); // the header and this chip "em andamento"
        PortOutcome outcome;
        outcome.exitCode = 0;
        outcome.result = QStringLiteral("Concluído");
        return outcome;
    };
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    Production production(options, context, body, outStream, errStream);

    // The log has to be open before runChip writes to it, so a failure here ends the test.
    ASSERT_TRUE(production.openOutputs());
    // Port index 0 and round 2. Starting at 2 shows that the round number comes from the caller
    // and not from a count of the chips run.
    const PortOutcome outcome = production.runChip(0, 2);
    EXPECT_EQ(seen, std::optional<quint64>(41));
    // The body sets neither the round nor the serial, so both values in the outcome were filled in
    // by runChip.
    EXPECT_EQ(outcome.round, 2);
    EXPECT_EQ(outcome.serial, QStringLiteral("41"));
    const QStringList rows = linesOf(logFile);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].split(QLatin1Char(','))[8], QStringLiteral("em andamento"));
    EXPECT_EQ(rows[2].split(QLatin1Char(','))[8], QStringLiteral("Concluído"));
    EXPECT_EQ(rows[2].split(QLatin1Char(','))[7], QStringLiteral("41"));

    // Takes the round just finished and its outcomes, and returns whether another follows. With no
    // round count set, the operator's answer decides: the empty line goes on and "q" stops.
    EXPECT_TRUE(production.nextRound(2, {outcome}));  // Enter
    EXPECT_FALSE(production.nextRound(3, {outcome})); // q
}
