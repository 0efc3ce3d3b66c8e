#include "production/ChipBatch.h"
#include "production/FileWatch.h"
#include "production/JsonProgress.h"
#include "production/PortBoard.h"
#include "production/PortRunner.h"
#include "production/ProductionLog.h"
#include "production/ProductionOptions.h"
#include "production/SerialNumbers.h"
#include "resources/StringTable.h"
#include "session/ZirEnvironment.h"
#include "session/ZirPorts.h"
#include "sim/PortFactory.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeFtdiBus.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

TEST(SerialNumbering, parsesTheFieldsAndNamesWhatIsWrong)
{
    const struct
    {
        const char *text;
        bool eeprom;
        int address;
        quint64 start;
        int bytes;
        const char *error; // a word the reason must contain; nullptr: accepted
    } cases[] = {
        {"flash:0x1FFE:1000", false, 0x1FFE, 1000, 2, nullptr},
        {"eeprom:16:0x10:4", true, 16, 16, 4, nullptr},
        {"ram:0:1", false, 0, 0, 0, "flash ou eeprom"},
        {"flash:0:1:9", false, 0, 0, 0, "BYTES"},
        {"flash:0:1:0", false, 0, 0, 0, "BYTES"},
        {"flash:x:1", false, 0, 0, 0, "endereço"},
        {"flash:0x10000:1", false, 0, 0, 0, "endereço"},
        {"flash:0:-1", false, 0, 0, 0, "inicial"},
        {"flash:0", false, 0, 0, 0, "MEM:ENDEREÇO"},
    };
    for (const auto &c : cases) {
        QString error;
        const auto numbering = parseSerialOption(QString::fromUtf8(c.text), &error);
        if (c.error) {
            EXPECT_FALSE(numbering) << c.text;
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error)))
                << c.text << ": " << qPrintable(error);
            continue;
        }
        ASSERT_TRUE(numbering) << c.text << ": " << qPrintable(error);
        EXPECT_EQ(numbering->eeprom, c.eeprom) << c.text;
        EXPECT_EQ(numbering->address, c.address) << c.text;
        EXPECT_EQ(numbering->start, c.start) << c.text;
        EXPECT_EQ(numbering->bytes, c.bytes) << c.text;
    }
}

// The number goes in little-endian where it lies among the file's bytes; past them it is
// placed on its own, so that nothing between the file's end and the number is written.
TEST(SerialNumbering, mergesLittleEndianAndGuardsTheMemoryAndTheFilesData)
{
    const std::vector<quint8> image = {0x01, 0x02, 0xFF, 0xFF, 0x05};
    QString error;
    auto merged = mergeSerial(SerialNumbering{false, 5, 0, 2}, 0x1234, image, 5, 8, false, &error);
    ASSERT_TRUE(merged) << qPrintable(error);
    EXPECT_EQ(merged->image, image);
    EXPECT_EQ(merged->placed.address, 5);
    EXPECT_EQ(merged->placed.bytes, (std::vector<quint8>{0x34, 0x12}));

    // A gap after the file's end stays as the chip holds it.
    merged = mergeSerial(SerialNumbering{false, 6, 0, 2}, 0xBEEF, image, 5, 8, false, &error);
    ASSERT_TRUE(merged) << qPrintable(error);
    EXPECT_EQ(merged->image, image);
    EXPECT_EQ(merged->placed.address, 6);
    EXPECT_EQ(merged->placed.bytes, (std::vector<quint8>{0xEF, 0xBE}));

    // Alone in its memory: its own bytes and nothing else.
    merged = mergeSerial(SerialNumbering{true, 0x1F0, 0, 3}, 0x0A0B0C, {}, 0, 512, false, &error);
    ASSERT_TRUE(merged) << qPrintable(error);
    EXPECT_TRUE(merged->image.empty());
    EXPECT_EQ(merged->placed.address, 0x1F0);
    EXPECT_EQ(merged->placed.bytes, (std::vector<quint8>{0x0C, 0x0B, 0x0A}));

    EXPECT_FALSE(mergeSerial(SerialNumbering{false, 7, 0, 2}, 1, image, 5, 8, false, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("fora da memória")));
    EXPECT_FALSE(mergeSerial(SerialNumbering{false, 4, 0, 2}, 1, image, 5, 8, false, &error));
    EXPECT_TRUE(error.contains(QLatin1String("--serial-overwrite")));
    // Over the file's data, and past its end.
    merged = mergeSerial(SerialNumbering{false, 3, 0, 2}, 0xA0B, image, 5, 8, true, &error);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->image, (std::vector<quint8>{0x01, 0x02, 0xFF, 0x0B, 0x0A}));
    EXPECT_TRUE(merged->placed.bytes.empty());
    merged = mergeSerial(SerialNumbering{false, 4, 0, 3}, 0xC0B0A, image, 5, 8, true, &error);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->image, (std::vector<quint8>{0x01, 0x02, 0xFF, 0xFF, 0x0A}));
    EXPECT_EQ(merged->placed.address, 5);
    EXPECT_EQ(merged->placed.bytes, (std::vector<quint8>{0x0B, 0x0C}));
    EXPECT_FALSE(mergeSerial(SerialNumbering{false, 0, 0, 1}, 256, image, 0, 8, false, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("não cabe")));
}

// One chip, one port: two names for one device or one state file (made yet or not) are
// refused while the options are read, before any port opens or any number is taken.
TEST(ProductionOptions, twoNamesForOnePortOrStateFileAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    writeTestFile(dir.filePath(QStringLiteral("old.sim")), "");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("old.sim")),
                            dir.filePath(QStringLiteral("link.sim"))));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const struct
    {
        const char *ports;
        bool refused;
    } cases[] = {
        {"sim:atmega8:f.sim,sim:atmega8:./f.sim", true},
        {"sim:atmega8:f.sim,sim:s52:sub/../f.sim", true},
        {"sim:atmega8+stray-write=3:f.sim,sim:atmega8:f.sim", true},
        {"sim:atmega8:old.sim,sim:atmega8:link.sim", true},
        {"COM1,/dev/ttyS0", true},
        {"ttyUSB7,/dev/ttyUSB7", true},
        {"sim:atmega8:f.sim,sim:atmega8:g.sim", false},
        {"sim:atmega8:f.sim,sim:atmega8:sub/f.sim", false},
        {"sim:atmega8,sim:s52,COM1,COM2", false},
        // An FT232R by its serial number, by its tty, and its tty as a serial port.
        {"ftdi:A50285BI,ftdi:/dev/ttyUSB0", true},
        {"/dev/ttyUSB1,ftdi:FTXK2C3D", true},
        {"ftdi:,ftdi:FTXK2C3D", false}, // "ftdi:" with two present names none of them
        {"ftdi:A50285BI,ftdi:/dev/ttyUSB1", false},
        {"ftdi:/dev/ttyUSB0,/dev/ttyUSB1", false},
    };
    FakeFtdiBus bus(
        {{"A50285BI", "FT232R USB UART", "ttyUSB0"}, {"FTXK2C3D", "FT232R USB UART", "ttyUSB1"}});
    ZirEnvironment environment;
    environment.ftdiBus = &bus;
    for (const auto &c : cases) {
        QStringList words{QStringLiteral("-P"), QLatin1String(c.ports), QStringLiteral("-p"),
                          QStringLiteral("m8")};
        ProductionOptions options;
        const QString error = extractProductionOptions(words, options, environment);
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.ports << ": " << qPrintable(error);
        if (c.refused) {
            const QStringList names = QString::fromLatin1(c.ports).split(QLatin1Char(','));
            EXPECT_EQ(error, str(S::ProductionSamePort)
                                 .arg(names[0], names[1], zirPortIdentity(names[1], environment)))
                << c.ports;
        }
    }
    // Said by the path it resolves to, made yet or not.
    const QString resolved = QDir(dir.path()).canonicalPath();
    EXPECT_EQ(portIdentity(QStringLiteral("sim:atmega8:sub/../f.sim")), resolved + "/f.sim");
    EXPECT_EQ(portIdentity(QStringLiteral("sim:s52:link.sim")), resolved + "/old.sim");
    EXPECT_EQ(portIdentity(QStringLiteral("sim:s52")), QString());
    QDir::setCurrent(before);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("f.sim"))));
}

TEST(SerialCounter, twoBatchesOnOneFileNeverShareANumberAndTheNextGoesOn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("serial.txt"));
    constexpr int kEach = 150;
    std::vector<quint64> first, second;
    {
        SerialCounter a(1000, file), b(1000, file); // two batches: two open files, one name
        std::thread ta([&] {
            for (int i = 0; i < kEach; ++i)
                first.push_back(a.take());
        });
        std::thread tb([&] {
            for (int i = 0; i < kEach; ++i)
                second.push_back(b.take());
        });
        ta.join();
        tb.join();
    }
    std::set<quint64> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), std::size_t(2 * kEach));
    EXPECT_EQ(*all.begin(), 1000u);
    EXPECT_EQ(*all.rbegin(), quint64(1000 + 2 * kEach - 1));
    EXPECT_EQ(readTestFile(file), QByteArray::number(1000 + 2 * kEach) + '\n');

    // The file wins over the start of a later batch: it goes on where the last one stopped.
    SerialCounter later(1, file);
    EXPECT_EQ(later.take(), quint64(1000 + 2 * kEach));

    writeTestFile(file, "not a number\n");
    EXPECT_THROW(SerialCounter(1, file).take(), std::runtime_error);
    EXPECT_EQ(readTestFile(file), QByteArray("not a number\n"));
}

// A number is never handed out twice: a counter that cannot go on refuses before it takes,
// and only a file that is not there starts at START.
TEST(SerialCounter, refusesWhatWouldRepeatOrVanishBeforeTakingIt)
{
    const struct
    {
        const char *name;
        const char *file; // nullptr: no file there; "/": a folder of that name
        quint64 start;
        int bytes;
        std::vector<quint64> taken; // then the next take is refused, or ends the case
        bool refusedAfter;
        const char *fileAfter; // nullptr: as before
        const char *reason;    // what the refusal or the notice says
    } cases[] = {
        {"the largest 64-bit number",
         "18446744073709551615\n",
         1,
         8,
         {18446744073709551615u},
         true,
         "18446744073709551616\n",
         "18446744073709551616, não cabe em 8 bytes"},
        {"the largest 2-byte number",
         "65535\n",
         1,
         2,
         {65535},
         true,
         "65536\n",
         "65536, não cabe em 2 bytes"},
        {"too large for its bytes",
         "65536\n",
         1,
         2,
         {},
         true,
         nullptr,
         "65536, não cabe em 2 bytes"},
        {"beyond 64 bits", "18446744073709551616\n", 1, 8, {}, true, nullptr, "não cabe em 8"},
        {"empty", "", 1, 2, {}, true, nullptr, "está vazio"},
        {"blank", " \n", 1, 2, {}, true, nullptr, "está vazio"},
        {"a folder", "/", 1, 2, {}, true, nullptr, "é uma pasta"},
        {"missing",
         nullptr,
         500,
         2,
         {500, 501},
         false,
         "502\n",
         "não existe; a numeração começa em 500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("serial.txt"));
        if (c.file && QByteArray(c.file) == "/") {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("serial.txt")));
        } else if (c.file) {
            writeTestFile(file, c.file);
        }
        SerialCounter counter(c.start, file, c.bytes);
        QStringList notices;
        counter.setNotice([&](const QString &text) { notices << text; });
        for (quint64 expected : c.taken)
            EXPECT_EQ(counter.take(), expected);
        if (c.refusedAfter) {
            bool claimed = false;
            try {
                counter.take([&](quint64) { claimed = true; });
                ADD_FAILURE() << "taken";
            } catch (const std::runtime_error &e) {
                const QString reason = QString::fromUtf8(e.what());
                EXPECT_TRUE(reason.contains(file)) << qPrintable(reason);
                EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << qPrintable(reason);
            }
            EXPECT_FALSE(claimed);
        } else {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices[0], QStringLiteral("Arquivo de números de série %1: %2")
                                      .arg(file, QString::fromUtf8(c.reason)));
        }
        if (!(c.file && QByteArray(c.file) == "/")) {
            EXPECT_EQ(readTestFile(file), QByteArray(c.fileAfter ? c.fileAfter : c.file));
        }
    }

    // Without a file the same holds: the largest number is used once, and nothing wraps to 0.
    SerialCounter inMemory(18446744073709551615u, QString(), 8);
    EXPECT_EQ(inMemory.take(), 18446744073709551615u);
    EXPECT_THROW(inMemory.take(), std::runtime_error);
}

// A dry run reads the counter and hands out the numbers it would, but the file stays.
TEST(SerialCounter, aDryRunNeverWritesTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("serial.txt"));
    writeTestFile(file, "700\n");
    SerialCounter counter(1, file, 2, true);
    EXPECT_EQ(counter.take(), 700u);
    EXPECT_EQ(counter.take(), 701u);
    EXPECT_EQ(readTestFile(file), QByteArray("700\n"));

    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    SerialCounter fresh(500, missing, 2, true);
    EXPECT_EQ(fresh.take(), 500u);
    EXPECT_FALSE(QFile::exists(missing));
}

// The claim comes first: a number whose first log row cannot be written is not taken.
TEST(SerialCounter, aFailedClaimLeavesTheNumberFree)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("serial.txt"));
    writeTestFile(file, "41\n");
    SerialCounter counter(1, file, 2);
    EXPECT_THROW(counter.take([](quint64) { throw std::runtime_error("log full"); }),
                 std::runtime_error);
    EXPECT_EQ(readTestFile(file), QByteArray("41\n"));
    quint64 claimed = 0;
    EXPECT_EQ(counter.take([&](quint64 number) {
        claimed = number;
        EXPECT_EQ(readTestFile(file), QByteArray("41\n")); // not yet taken while claimed
    }),
              41u);
    EXPECT_EQ(claimed, 41u);
    EXPECT_EQ(readTestFile(file), QByteArray("42\n"));
}

TEST(ProductionLog, appendsRowsUnderOneHeaderAcrossRunsAndQuotesFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lote.csv"));
    ProductionRecord record;
    record.when = QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5), Qt::UTC);
    record.port = QStringLiteral("sim:atmega8");
    record.chip = QStringLiteral("ATmega8");
    record.signature = QStringLiteral("1E 93 07");
    record.operations = QStringLiteral("flash:w:main.hex, eeprom:w:\"x\".eep");
    record.inputName = QStringLiteral("main.hex");
    record.inputSha256 = QStringLiteral("ab");
    record.serial = QStringLiteral("1000");
    record.result = QStringLiteral("ok");
    record.bytes = 92;
    record.seconds = 1.5;
    record.crc32Flash = QStringLiteral("cbf43926");
    {
        ProductionLog(path).append(record);
    }
    record.serial = QStringLiteral("1001");
    {
        ProductionLog(path).append(record);
    }
    const QByteArray row = "2026-12-14T10:30:05Z,sim:atmega8,ATmega8,1E 93 07,"
                           "\"flash:w:main.hex, eeprom:w:\"\"x\"\".eep\",main.hex,ab,%1,ok,92,"
                           "1.50,cbf43926,\n";
    EXPECT_EQ(readTestFile(path), ProductionLog::header() + QByteArray(row).replace("%1", "1000") +
                                      QByteArray(row).replace("%1", "1001"));
    EXPECT_THROW(ProductionLog(dir.path()), std::runtime_error);

    // The clock's own time, as a run logs it, says its offset from UTC.
    record.when = QDateTime::currentDateTime();
    const QString stamp = QString::fromUtf8(ProductionLog::row(record)).section(',', 0, 0);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"))
            .match(stamp)
            .hasMatch())
        << stamp.toStdString();
    EXPECT_EQ(QDateTime::fromString(stamp, Qt::ISODate).toSecsSinceEpoch(),
              record.when.toSecsSinceEpoch());
}

// The CRC-32 zlib computes: its published check values.
TEST(ProductionLog, crc32IsZlibs)
{
    EXPECT_EQ(crc32Of(QByteArray()), 0u);
    EXPECT_EQ(crc32Of("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32Of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(crc32Of(QByteArray(4, '\xFF')), 0xFFFFFFFFu);
}

TEST(ProductionLog, hashesTheInputFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("abc"));
    writeTestFile(path, "abc");
    EXPECT_EQ(sha256OfFile(path),
              QLatin1String("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_TRUE(sha256OfFile(dir.filePath(QStringLiteral("none"))).isEmpty());
}

TEST(JsonProgress, atMostTenLinesASecondPerPortAndAlwaysTheLast)
{
    qint64 now = 0;
    QList<QJsonObject> lines;
    JsonProgress progress(
        [&](const QByteArray &line) {
            EXPECT_TRUE(line.endsWith('\n'));
            EXPECT_EQ(line.count('\n'), 1);
            lines << QJsonDocument::fromJson(line).object();
            return true;
        },
        [&] { return now; });
    for (now = 0; now < 1000; now += 10) {
        progress.progress(QStringLiteral("A"), 1, QStringLiteral("flash:w"), now, 1000);
        progress.progress(QStringLiteral("B"), 1, QStringLiteral("flash:w"), now, 1000);
    }
    progress.progress(QStringLiteral("A"), 1, QStringLiteral("flash:w"), 1000, 1000);
    progress.finished(QStringLiteral("A"), 1, QStringLiteral("flash:w"), QStringLiteral("ok"), 0,
                      1000, QStringLiteral("7"));
    int a = 0, b = 0;
    for (const QJsonObject &line : lines)
        (line[QStringLiteral("port")].toString() == QLatin1String("A") ? a : b)++;
    EXPECT_EQ(b, 10);
    EXPECT_EQ(a, 12); // ten in the second, the completion, the result
    const QJsonObject done = lines[lines.size() - 2];
    EXPECT_EQ(done[QStringLiteral("done")].toInt(), 1000);
    EXPECT_EQ(done[QStringLiteral("op")].toString(), QLatin1String("flash:w"));
    const QJsonObject result = lines.last();
    EXPECT_EQ(result[QStringLiteral("exit")].toInt(), 0);
    EXPECT_EQ(result[QStringLiteral("result")].toString(), QLatin1String("ok"));
    EXPECT_EQ(result[QStringLiteral("serial")].toString(), QLatin1String("7"));
}

TEST(FileWatch, takesACompleteRewriteOnceSettledAndNeverAHalfWrittenOne)
{
    QTemporaryDir dir;
    const QString hex = dir.filePath(QStringLiteral("main.hex"));
    writeTestFile(hex, ":0100000001FE\n:00000001FF\n");
    const FileStamp first = stampOf(hex);
    int elapsed = 0;
    // The build's steps, in virtual milliseconds: a half file for a second, then the whole.
    const auto sleep = [&](int ms) {
        elapsed += ms;
        if (elapsed == 300)
            writeTestFile(hex, ":0100000002FD\n");
        if (elapsed == 1500)
            writeTestFile(hex, ":0100000002FD\n:00000001FF\n");
    };
    const auto found = waitForNewVersion(
        hex, true, first, [&] { return elapsed > 10000; }, sleep);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, stampOf(hex));
    EXPECT_EQ(elapsed, 2000); // the whole file, then half a second unchanged

    // Nothing new: it waits until told to stop.
    elapsed = 0;
    EXPECT_FALSE(waitForNewVersion(
        hex, true, *found, [&] { return elapsed >= 3000; }, [&](int ms) { elapsed += ms; }));
}

TEST(PortRunner, exitCodeOfSeveralPorts)
{
    const struct
    {
        std::vector<int> codes;
        bool interrupted;
        int expected;
    } cases[] = {
        {{0, 0}, false, 0},   {{0, 3}, false, 3},  {{3, 1}, false, 1},  {{0, 2}, false, 1},
        {{0, 130}, false, 1}, {{0, 0}, true, 130}, {{1, 3}, true, 130}, {{}, false, 0},
    };
    for (const auto &c : cases) {
        std::vector<PortOutcome> outcomes;
        for (int code : c.codes) {
            outcomes.emplace_back();
            outcomes.back().exitCode = code;
        }
        EXPECT_EQ(combinedExitCode(outcomes, c.interrupted), c.expected);
    }
}

TEST(PortRunner, runsEveryPortOnItsOwnThreadAndNamesThemInOrder)
{
    const QStringList ports = splitPortList({QStringLiteral("sim:s52,sim:atmega8"),
                                             QStringLiteral("sim:s51"), QStringLiteral("sim:s52")});
    ASSERT_EQ(ports, (QStringList{QStringLiteral("sim:s52"), QStringLiteral("sim:atmega8"),
                                  QStringLiteral("sim:s51")}));
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> inside{0}, together{0};
    const auto outcomes = runOnPorts(ports, [&](int index) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        // Every body waits until all are inside: this only ends if they run at once.
        ++inside;
        while (inside < 3)
            std::this_thread::yield();
        ++together;
        PortOutcome outcome;
        outcome.exitCode = index;
        return outcome;
    });
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_EQ(together, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[std::size_t(i)].port, ports[i]);
        EXPECT_EQ(outcomes[std::size_t(i)].exitCode, i);
    }
}

TEST(PortRunner, summaryTableAlignsItsColumns)
{
    const std::vector<PortOutcome> outcomes = {
        {QStringLiteral("sim:atmega8"),
         QStringLiteral("ATmega8"),
         QStringLiteral("Concluído"),
         0,
         92,
         1.3,
         QStringLiteral("1000"),
         {},
         1,
         {},
         {},
         {},
         {}},
        {QStringLiteral("/dev/ttyUSB1"),
         {},
         QStringLiteral("Erro de comunicação"),
         1,
         0,
         0.5,
         {},
         {},
         1,
         {},
         {},
         {},
         {}},
    };
    EXPECT_EQ(summaryTable(outcomes).toStdString(),
              std::string("porta         chip     resultado            bytes  tempo  série\n"
                          "sim:atmega8   ATmega8  Concluído            92     1.3s   1000\n"
                          "/dev/ttyUSB1  -        Erro de comunicação  0      0.5s   -\n"));
}

TEST(PortBoard, plainLinesPerStatusChangeAndTerminalLinesRedrawnInPlace)
{
    const QStringList ports = {QStringLiteral("A"), QStringLiteral("B")};
    QString plain;
    {
        QTextStream err(&plain);
        PortBoard board(err, ports, false);
        board.update(0, QStringLiteral("Gravando"), QStringLiteral("Gravando 1%"));
        board.update(0, QStringLiteral("Gravando"), QStringLiteral("Gravando 2%"));
        board.update(1, QStringLiteral("Verificando"), QStringLiteral("Verificando 5%"));
        board.message(1, QStringLiteral("Pressione RESET\nOK"));
        board.close();
    }
    EXPECT_EQ(plain, QStringLiteral("A: Gravando\nB: Verificando\nB: Pressione RESET\nB: OK\n"));

    QString terminal;
    {
        QTextStream err(&terminal);
        PortBoard board(err, ports, true);
        board.update(0, QStringLiteral("Gravando"), QStringLiteral("Gravando 1%"), true);
        board.update(1, QStringLiteral("Gravando"), QStringLiteral("Gravando 7%"), true);
        board.close();
    }
    EXPECT_EQ(terminal, QStringLiteral("\rA: Gravando 1%\x1b[K\n\rB: \x1b[K\n"
                                       "\x1b[2A\rA: Gravando 1%\x1b[K\n\rB: Gravando 7%\x1b[K\n"));
}

TEST(ProductionChipSteps, theOutcomeOfAChipSaysItsCauseOrItsBytesAndWhatWasReadBack)
{
    Plan plan;
    Operation write;
    write.memory = Operation::Memory::Flash;
    write.kind = Operation::Kind::Write;
    Operation read;
    read.memory = Operation::Memory::Eeprom;
    read.kind = Operation::Kind::Read;
    plan.operations = {write, read};
    PlanInputs inputs;
    inputs.images = {vetorbyte{0x12, 0x34}, vetorbyte{}};
    inputs.serial = PlanInputs::Serial{};
    inputs.serial->bytes.bytes = {0x01, 0x00, 0x00};

    ChipRun done;
    done.code = 0;
    done.readBack[0].add({{0, 0x12}, {1, 0x34}});
    PortOutcome outcome;
    Batch::settle(done, plan, inputs, outcome);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.result, str(S::Done));
    EXPECT_EQ(outcome.bytes, 2 + 3); // the image and the serial number written on its own
    EXPECT_EQ(outcome.crc32Flash, QStringLiteral("18999699"));
    EXPECT_EQ(outcome.crc32Eeprom, QString()); // not written

    ChipRun failed;
    failed.code = 1;
    failed.said = QStringLiteral("zir: first\nlast line");
    PortOutcome unsaid;
    Batch::settle(failed, plan, inputs, unsaid);
    EXPECT_EQ(unsaid.exitCode, 1);
    EXPECT_EQ(unsaid.result, QStringLiteral("last line")); // no cause reported: what it said last
    EXPECT_EQ(unsaid.bytes, 0);
    failed.cause = QStringLiteral("Erro de comunicação");
    PortOutcome caused;
    Batch::settle(failed, plan, inputs, caused);
    EXPECT_EQ(caused.result, QStringLiteral("Erro de comunicação"));
}
