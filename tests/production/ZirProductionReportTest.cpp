/*
 * Runs zir on a bench holding a simulated chip and compares what the run says with the chip and
 * the files it leaves. A test writes its inputs into the bench, calls b.zir() with a command line
 * and then looks at the exit code, run.out and run.err. jsonLines and finalObject turn standard
 * output into objects, while logRows and csvFields take the log apart. With --progress json the
 * table is looked for on standard error, because standard output must then parse as JSON line by
 * line; without it the table is on standard output.
 */
#include "resources/StringTable.h"
#include "tests/support/ZirBench.h"
#include "tests/files/FileTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

// What a production run says about its chips, on one simulated chip in virtual time: the
// table, the log and the JSON objects a wrapper reads.
namespace {

// A line that does not parse fails the test but still adds an empty object, so the list keeps one
// entry for each non-empty line.
QList<QJsonObject> jsonLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        objects << QJsonDocument::fromJson(line.toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(line);
    }
    return objects;
}

// Later matches overwrite earlier ones, so the last object with an exit code wins. With none, the
// result is an empty object whose fields read as empty strings, and the comparison with a cause
// fails.
QJsonObject finalObject(const QString &out)
{
    QJsonObject last;
    for (const QJsonObject &object : jsonLines(out))
        if (object.contains(QStringLiteral("exit")))
            last = object;
    return last;
}

QStringList logRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A CSV row's fields, quotes taken off.
QStringList csvFields(const QString &row)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (int i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        // Inside quotes a doubled quote stands for one, and ++i skips the second. This has to be
        // tested before the plain quote, which would toggle quoted instead. The row a,"b,""c"""
        // gives a, then b,"c".
        if (c == QLatin1Char('"') && quoted && i + 1 < row.size() && row[i + 1] == c)
            fields.last() += row[++i];
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

} // namespace

// The cause, not the last line of the advice: in the table, the log and the JSON alike; the
// advice said once, apart.
TEST(ProductionReport, aFailedChipIsLoggedByItsCauseAndItsAdviceIsSaidOnce)
{
    // A case is a chip, the part given with -p and one operation, then the cause and the step to
    // be reported. The operation ends in a colon because the path of in.bin is joined to it; step
    // is connect where the run fails before the operation starts.
    const struct
    {
        const char *name;
        ChipModel model;
        const char *part;
        const char *operation; // on in.bin
        QString cause;
        const char *step;
        QString advice; // empty: none
    } cases[] = {
        {"no answer", ChipModel::ATmega8, "m8", "flash:w:", str(S::CommError), "connect",
         str(S::DiagNothingDrives)},
        {"a wrong part", ChipModel::AT89S51, "s52",
         "flash:w:", str(S::ZirPartMismatch).arg(QStringLiteral("s52"), QStringLiteral("AT89S51")),
         "connect", str(S::ZirPartForceHint)},
        {"a chip of the other family", ChipModel::ATmega8, "s52", "flash:w:",
         str(S::ZirPartMismatch).arg(QStringLiteral("s52"), QStringLiteral("ATmega8")), "connect",
         str(S::ZirProbeOtherChip).arg("ATmega8", "1E 93 07", "s52", "atmega8")},
        {"a failed compare", ChipModel::ATmega8, "m8",
         "flash:v:", QStringLiteral("512 bytes diferentes"), "flash:v", QString()},
        {"a byte the chip does not take", ChipModel::AT89S52, "s52",
         "flash:w:", QStringLiteral("Erro de gravação em 0x0123"), "flash:w", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZirBench b(c.model);
        if (c.cause == str(S::CommError))
            b.chip.setNoChip(SimChip::NoChip::CtsClear);
        // The stuck cell lies inside the 0x200-byte image, and the AT89S52 case expects its
        // address in the message. The other cases have it too, but they stop at connect or just
        // compare.
        b.chip.setStuckCell(SimChip::Memory::Flash, 0x123);
        // 0x200 is 512 bytes of 0x5A, while an erased cell reads 0xFF, so the compare case counts
        // a difference at all 512.
        writeTestFile(b.file("in.bin"), QByteArray(0x200, '\x5A'));
        const ZirResult run =
            b.zir({"-p", c.part, "-P", "sim", "-U", c.operation + b.file("in.bin"), "--log",
                   b.file("lote.csv"), "--progress", "json"});
        EXPECT_NE(run.exitCode, 0);

        // Picks the port's table row out of standard error: the port, then a dash or a chip name
        // beginning with AT. The filter tests line by line, so ^ is the start of a line here.
        const QStringList table =
            run.err.split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^sim +- +|^sim +AT|^sim +ATmega")));
        ASSERT_EQ(table.size(), 1) << qPrintable(run.err);
        // Two spaces on both sides make the cause a whole column; a longer sentence that merely
        // contained it would not match.
        EXPECT_TRUE(table[0].contains(QStringLiteral("  ") + c.cause + QStringLiteral("  ")))
            << qPrintable(table[0]);
        const QStringList rows = logRows(b.file("lote.csv"));
        // The header, the row written while the chip is in progress and the row with its result.
        // The cause is the ninth field of the last one; value() gives an empty string if the row
        // is shorter.
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(csvFields(rows[2]).value(8), c.cause) << qPrintable(rows[2]);
        const QJsonObject result = finalObject(run.out);
        EXPECT_EQ(result[QStringLiteral("result")].toString(), c.cause);
        EXPECT_EQ(result[QStringLiteral("op")].toString(), QLatin1String(c.step));
        // Advice may span several lines, counted one by one. Standard error holds the table as
        // well, so a count of 1 rules out a second copy there. Empty advice skips the loop.
        for (const QString &line : c.advice.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_EQ(run.err.count(line), 1) << qPrintable(line) << '\n' << qPrintable(run.err);
    }
}

// Each object names its step, that step's own count and its round; the last one too.
TEST(ProductionReport, everyJsonObjectNamesItsStepItsOwnTotalAndItsRound)
{
    ZirBench b(ChipModel::ATmega8);
    writeTestFile(b.file("flash.bin"), randomBytes(92, 5));
    writeTestFile(b.file("data.bin"), QByteArray::fromHex("01020304"));
    const ZirResult run =
        b.zir({"-p", "m8", "-P", "sim", "-U", "flash:w:" + b.file("flash.bin"), "-U",
               "eeprom:w:" + b.file("data.bin"), "--serial", "eeprom:4:7", "--progress", "json"});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The number goes with the EEPROM's image, 4 bytes, then its own 2, and is read back in
    // that write's pass after the last write.
    const std::map<QString, int> totals = {{QStringLiteral("connect"), 0},
                                           {QStringLiteral("erase"), 0},
                                           {QStringLiteral("flash:w"), 92},
                                           {QStringLiteral("eeprom:w"), 6}};
    QStringList steps;
    const QList<QJsonObject> objects = jsonLines(run.out);
    ASSERT_FALSE(objects.isEmpty());
    for (const QJsonObject &object : objects) {
        const QString op = object[QStringLiteral("op")].toString();
        EXPECT_EQ(object[QStringLiteral("schema")].toInt(), 1);
        EXPECT_EQ(object[QStringLiteral("round")].toInt(), 1);
        EXPECT_EQ(object[QStringLiteral("port")].toString(), QLatin1String("sim"));
        // Stops at a step the map does not know, or at an object without op, before totals.at(op)
        // can throw.
        ASSERT_EQ(totals.count(op), 1u) << qPrintable(op);
        if (object.contains(QStringLiteral("exit")))
            continue;
        // The step's own size or 0 passes; the flash's 92 showing up during eeprom:w would fail.
        EXPECT_TRUE(object[QStringLiteral("total")].toInt() == totals.at(op) ||
                    object[QStringLiteral("total")].toInt() == 0)
            << qPrintable(op) << ' ' << object[QStringLiteral("total")].toInt();
        EXPECT_LE(object[QStringLiteral("done")].toInt(), object[QStringLiteral("total")].toInt());
        // Repeats of the same op collapse into one entry. A step that came back later would be
        // listed twice, so the comparison below checks the order too.
        if (steps.isEmpty() || steps.last() != op)
            steps << op;
    }
    EXPECT_EQ(steps, (QStringList{"connect", "erase", "flash:w", "eeprom:w"}));
    const QJsonObject last = objects.last();
    EXPECT_EQ(last[QStringLiteral("exit")].toInt(), 0);
    EXPECT_EQ(last[QStringLiteral("op")].toString(), QLatin1String("eeprom:w"));
    EXPECT_EQ(last[QStringLiteral("serial")].toString(), QLatin1String("7"));

    // A number with no file for its memory is a step of its own, with its own total.
    const ZirResult alone =
        b.zir({"-p", "m8", "-P", "sim", "-U", "flash:w:" + b.file("flash.bin"), "--serial",
               "eeprom:4:8", "--progress", "json"});
    ASSERT_EQ(alone.exitCode, 0) << qPrintable(alone.err);
    const QList<QJsonObject> aloneObjects = jsonLines(alone.out);
    ASSERT_FALSE(aloneObjects.isEmpty());
    QStringList aloneSteps;
    for (const QJsonObject &object : aloneObjects) {
        const QString op = object[QStringLiteral("op")].toString();
        if (!object.contains(QStringLiteral("exit")) && op == QLatin1String("serial")) {
            EXPECT_TRUE(object[QStringLiteral("total")].toInt() == 2 ||
                        object[QStringLiteral("total")].toInt() == 0);
        }
        // The object with the exit code is not skipped here: an op other than serial in it would
        // add a fifth entry.
        if (aloneSteps.isEmpty() || aloneSteps.last() != op)
            aloneSteps << op;
    }
    EXPECT_EQ(aloneSteps, (QStringList{"connect", "erase", "flash:w", "serial"}));
}

// -n reads the counter and says the number it would use; the counter stays, no row is written
// and nothing reaches the chip.
TEST(ProductionReport, aDryRunIsDryWithACounterAndALog)
{
    ZirBench b(ChipModel::ATmega8);
    writeTestFile(b.file("in.bin"), QByteArray::fromHex("01020304"));
    // The counter's 700 differs from the 500 in --serial, so the checks below show that the file's
    // number is the one used.
    writeTestFile(b.file("serial.txt"), "700\n");
    const ZirResult run =
        b.zir({"-p", "m8", "-P", "sim", "-n", "-U", "flash:w:" + b.file("in.bin"), "--serial",
               "eeprom:0:500", "--serial-file", b.file("serial.txt"), "--log", b.file("dry.csv")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(readTestFile(b.file("serial.txt")), QByteArray("700\n"));
    EXPECT_FALSE(QFile::exists(b.file("dry.csv")));
    EXPECT_TRUE(run.err.contains(str(S::ProductionDrySerial).arg(700))) << qPrintable(run.err);
    // MultilineOption lets ^ and $ match at each line's ends, so the number must be the last thing
    // in the port's row.
    EXPECT_TRUE(run.out.contains(
        QRegularExpression(QStringLiteral("^sim .* 700$"), QRegularExpression::MultilineOption)))
        << qPrintable(run.out);
    EXPECT_EQ(changingInstructions(b.chip), 0);
}

// The system's reasons come from the Portuguese table, not the C library's English.
TEST(ProductionReport, serialFileAndLogErrorsSpeakPortuguese)
{
    ZirBench b(ChipModel::ATmega8);
    writeTestFile(b.file("in.bin"), QByteArray::fromHex("0102"));
    ASSERT_TRUE(QDir(b.dir.path()).mkdir(QStringLiteral("folder")));
    const QString folder = b.file("folder");
    const QStringList list = {"-p", "m8", "-P", "sim", "-U", "flash:w:" + b.file("in.bin")};

    ZirResult run = b.zir(list + QStringList{"--log", folder});
    EXPECT_EQ(run.exitCode, 1);
    // This compares the entire standard error, so nothing else may be printed there. The serial
    // file's error below is looked for on standard output, where other text may surround it.
    EXPECT_EQ(run.err, str(S::LogFileError).arg(folder, QStringLiteral("é uma pasta")) + '\n');

    run = b.zir(list + QStringList{"--serial", "eeprom:0:1", "--serial-file", folder});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.out.contains(str(S::SerialFileError).arg(folder, QStringLiteral("é uma pasta"))))
        << qPrintable(run.out);
    EXPECT_EQ(changingInstructions(b.chip), 0);
}
