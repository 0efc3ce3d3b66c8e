#include "cli/ProductionRun.h"
#include "tests/files/FileTestHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>

namespace {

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
    std::mutex mutex;
    std::vector<std::pair<int, quint64>> serialsSeen; // port, serial
    std::function<int(const ChipRound &)> exitCodeOf = [](const ChipRound &) { return 0; };

    int run()
    {
        QTextStream in(&input, QIODevice::ReadOnly), outStream(&out), errStream(&err);
        context.in = &in;
        context.interrupted = [] { return false; };
        return runProduction(
            options, context,
            [&](const ChipRound &chip) {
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
            rounds = chip.round;
            return 0;
        };
        EXPECT_EQ(bench.run(), 0) << c.input;
        EXPECT_EQ(rounds, c.rounds) << c.input;
        EXPECT_EQ(bench.err.count(QStringLiteral("Coloque o próximo chip, pressione RESET e Enter "
                                                 "(q para sair)")),
                  c.rounds == c.repeat ? c.rounds - 1 : c.rounds)
            << c.input;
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
    writeTestFile(serialFile, "1000\n");

    Bench bench;
    bench.options.ports =
        QStringList{QStringLiteral("sim:atmega8:a"), QStringLiteral("sim:atmega8:b")};
    bench.options.repeat = true;
    bench.options.rounds = 2;
    bench.options.serial = SerialNumbering{false, 0x1FFE, 1, 2};
    bench.options.serialFile = serialFile;
    bench.options.logFile = logFile;
    bench.context.operationsText = QStringLiteral("flash:w:main.hex");
    bench.context.inputFile = dir.filePath(QStringLiteral("main.hex"));
    bench.input = QStringLiteral("\n");
    // The second port's first chip does not answer.
    bench.exitCodeOf = [](const ChipRound &chip) { return chip.port == 1 && chip.round == 1; };
    EXPECT_EQ(bench.run(), 1);

    std::set<quint64> numbers;
    for (const auto &seen : bench.serialsSeen)
        numbers.insert(seen.second);
    EXPECT_EQ(numbers, (std::set<quint64>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(linesOf(serialFile), QStringList{QStringLiteral("1004")});

    const QStringList rows = linesOf(logFile);
    ASSERT_EQ(rows.size(), 5) << qPrintable(rows.join('\n'));
    EXPECT_TRUE(rows[0].startsWith(QLatin1String("data_hora,porta,chip,")));
    int failedRows = 0;
    std::set<QString> logged;
    for (const QString &row : rows.mid(1)) {
        const QStringList fields = row.split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 13) << qPrintable(row);
        EXPECT_TRUE(QDateTime::fromString(fields[0], Qt::ISODate).isValid()) << qPrintable(row);
        EXPECT_EQ(fields[4], QLatin1String("flash:w:main.hex"));
        logged.insert(fields[7]);
        if (fields[8] == QString::fromUtf8("Erro de comunicação")) {
            ++failedRows;
            EXPECT_EQ(fields[1], QLatin1String("sim:atmega8:b"));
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
    EXPECT_EQ(bench.run(), 3);
    std::map<QString, QJsonObject> results;
    int progressLines = 0;
    for (const QString &line : bench.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(line);
        if (object.contains(QStringLiteral("done"))) {
            ++progressLines;
            EXPECT_EQ(object[QStringLiteral("op")].toString(), QLatin1String("flash:w"));
            EXPECT_EQ(object[QStringLiteral("total")].toInt(), 100);
        } else {
            results[object[QStringLiteral("port")].toString()] = object;
        }
    }
    EXPECT_EQ(progressLines, 4);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[QStringLiteral("sim:s52")][QStringLiteral("exit")].toInt(), 0);
    EXPECT_EQ(results[QStringLiteral("sim:atmega8")][QStringLiteral("exit")].toInt(), 3);
    EXPECT_TRUE(bench.err.contains(QStringLiteral("porta")));
    EXPECT_FALSE(bench.out.contains(QStringLiteral("porta")));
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
    context.sleepMs = [&](int ms) { elapsedMs += ms; };
    context.interrupted = [&] { return programmed.size() == 2 || elapsedMs > 10000; };
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = runProduction(
        options, context,
        [&](const ChipRound &) {
            const QByteArray read = readTestFile(file);
            programmed << read;
            if (programmed.size() == 1)
                writeTestFile(file, "new"); // the build finishes while the chip is written
            PortOutcome outcome;
            outcome.exitCode = 0;
            outcome.result = QStringLiteral("Concluído");
            outcome.inputSha256 = QString::fromLatin1(
                QCryptographicHash::hash(read, QCryptographicHash::Sha256).toHex());
            return outcome;
        },
        outStream, errStream);
    EXPECT_EQ(programmed, (QList<QByteArray>{"old", "new"})) << qPrintable(err);
    EXPECT_EQ(code, 130); // a watch ends as Ctrl-C ends it
}
