#include "ops/ReadAndCompare.h"
#include "RunBench.h"
#include "files/HexBinConversion.h"
#include "resources/StringTable.h"
#include "tests/files/FileTestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

OpResult readTo(RunBench &b, const QString &path)
{
    b.window().saveAnswers = {path};
    return ReadToFile(b.host.link, b.window());
}

OpResult compareWith(RunBench &b, const QByteArray &data, const QString &name = "file.bin")
{
    b.window().openAnswers = {b.writeFile(name, data)};
    return CompareWithFile(b.host.link, b.window());
}

} // namespace

TEST(ReadToFile, writesTheWholeSelectedMemory)
{
    const std::pair<const char *, bool> memories[] = {
        {"s8252", false}, {"s8252", true}, {"s8253", true}, {"s51", false}, {"atmega8", true}};
    for (const auto &[chip, eeprom] : memories) {
        SCOPED_TRACE(std::string(chip) + (eeprom ? " eeprom" : " flash"));
        RunBench b(chip, eeprom);
        b.memory() = patternBytes(b.memory().size(), 3);

        const OpResult result = readTo(b, b.path("out.bin"));

        EXPECT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(contents(b.path("out.bin")), b.memory());
        EXPECT_EQ(b.window().saveFilter, str(S::FilterBin));
        EXPECT_EQ(b.window().saveDefaultExt, str(S::ExtBin));
        EXPECT_EQ(b.window().status[0], str(S::Done));
        EXPECT_EQ(b.window().status[1], QStringLiteral("%1 bytes").arg(b.memory().size()));
        EXPECT_TRUE(b.window().statusHistory0.contains(str(S::Reading)));
    }
}

TEST(ReadToFile, aCancelKeepsTheBytesReadSoFar)
{
    RunBench b("atmega8", true);
    b.memory() = patternBytes(512, 5);
    b.atEvent(100, [&b] { b.state().cancel = true; });

    EXPECT_EQ(readTo(b, b.path("out.bin")).end, OpEnd::Cancelled);

    EXPECT_EQ(contents(b.path("out.bin")), b.memory().left(100));
    EXPECT_EQ(b.window().status[0], str(S::Done));
    EXPECT_EQ(b.window().status[1], QStringLiteral("100 bytes"));
}

// The user's file is replaced only by a complete read: a chip that does not answer, a lost
// port or a file that cannot be made leave it as it was, and leave nothing beside it.
// A HEX name (or a HEX format given) gets Intel HEX that reads back as the memory; a cancel
// keeps the bytes so far in the window's way, and nothing at all in zir's.
TEST(ReadToFile, writesIntelHexForAHexNameOrFormat)
{
    RunBench b("atmega8", true);
    b.memory() = patternBytes(512, 4);
    const struct
    {
        const char *name;
        std::optional<FileFormat> format;
        bool hex;
    } cases[] = {
        {"out.hex", std::nullopt, true},        {"out.EEP", std::nullopt, true},
        {"out.bin", std::nullopt, false},       {"out.bin", FileFormat::Hex, true},
        {"out.ihx", FileFormat::Binary, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        b.window().saveAnswers = {b.path(c.name)};
        EXPECT_EQ(ReadToFile(b.host.link, b.window(), {c.format, true}).end, OpEnd::Succeeded);
        if (c.hex) {
            EXPECT_EQ(binaryFromHexFile(b.path(c.name)), b.memory());
            EXPECT_EQ(contents(b.path(c.name)), hexTextFromBinary(b.memory()));
        } else {
            EXPECT_EQ(contents(b.path(c.name)), b.memory());
        }
    }
}

TEST(ReadToFile, aCancelKeepsTheOldFileWhenTheFaceAsksForWholeFilesOnly)
{
    for (const char *name : {"out.bin", "out.hex"}) {
        SCOPED_TRACE(name);
        RunBench b("atmega8", true);
        b.memory() = patternBytes(512, 5);
        b.writeFile(name, "the user's old file");
        b.atEvent(100, [&b] { b.state().cancel = true; });
        b.window().saveAnswers = {b.path(name)};

        EXPECT_EQ(ReadToFile(b.host.link, b.window(), {std::nullopt, false}).end, OpEnd::Cancelled);

        EXPECT_EQ(contents(b.path(name)), "the user's old file");
        EXPECT_EQ(QDir(b.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(ReadToFile, aFailedReadLeavesTheOldFileWhole)
{
    const QByteArray old = "the user's old file";
    {
        RunBench b("atmega8");
        b.chip().setNoChip(SimChip::NoChip::CtsClear);
        const QString out = b.writeFile("out.bin", old);
        EXPECT_EQ(readTo(b, out).end, OpEnd::NoAnswer);
        EXPECT_EQ(contents(out), old);
        EXPECT_EQ(b.window().status[0], str(S::CommError));
    }
    {
        RunBench b("atmega8");
        b.failAfter(5000);
        const QString out = b.writeFile("out.bin", old);
        EXPECT_EQ(readTo(b, out).end, OpEnd::PortLost);
        EXPECT_EQ(contents(out), old);
        EXPECT_EQ(QDir(b.dir.path()).entryList(QDir::Files), QStringList{"out.bin"});
        EXPECT_EQ(b.window().status[0], str(S::PortLostShort));
        EXPECT_FALSE(b.window().statusHistory0.contains(str(S::Done)));
    }
    {
        // A folder that cannot exist: its parent is a file.
        RunBench b("atmega8");
        const QString out = b.writeFile("plain", old) + QStringLiteral("/out.bin");
        EXPECT_THROW(readTo(b, out), std::runtime_error);
        EXPECT_NE(b.window().status[0], str(S::Done));
        EXPECT_EQ(contents(b.path("plain")), old);
        EXPECT_EQ(b.chip().decoded(ChipOp::ReadFlash), 0);
    }
}

// A disk that fills up while the chip is read: the error reaches the user, the lines are
// released, and the old file stays whole with nothing left beside it.
TEST(ReadToFile, aWriteThatFailsMidwayKeepsTheOldFile)
{
    RunBench b("atmega8", true);
    const QByteArray old = "the user's old file";
    const QString out = b.writeFile("out.bin", old);
    try {
        FileSizeLimit limit(100);
        readTo(b, out);
        ADD_FAILURE() << "the failed write was not reported";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Erro ao escrever")))
            << error.what();
    }
    EXPECT_EQ(contents(out), old);
    EXPECT_EQ(QDir(b.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bin"});
    EXPECT_FALSE(b.window().statusHistory0.contains(str(S::Done)));
}

TEST(ReadToFile, aCancelledDialogTouchesNothing)
{
    RunBench b("s52");
    EXPECT_EQ(ReadToFile(b.host.link, b.window()).end, OpEnd::Stopped);
    EXPECT_EQ(b.window().saveShown, 1);
    EXPECT_EQ(b.chip().decoded(ChipOp::Enable), 0);
}

TEST(CompareWithFile, reportsIdenticalAndDifferentFiles)
{
    // The box carries the application title, which the executable's name gives.
    QCoreApplication::setApplicationName(QStringLiteral("Pelko"));
    RunBench b("s52");
    b.memory() = patternBytes(4096, 1);

    OpResult result = compareWith(b, b.memory());
    EXPECT_EQ(result.end, OpEnd::Succeeded);
    EXPECT_EQ(b.window().status[1], str(S::DataIdentical));
    EXPECT_EQ(b.window().status[0], str(S::Done));
    EXPECT_TRUE(b.window().boxes.empty());
    EXPECT_EQ(b.window().openFilter, str(S::FilterBinHex));

    QByteArray changed = b.memory();
    for (int at : {0, 1000, 4095})
        changed[at] = char(~changed[at]);
    result = compareWith(b, changed);
    EXPECT_EQ(result.end, OpEnd::Failed);
    EXPECT_EQ(result.differences, 3);
    ASSERT_EQ(result.mismatches.size(), 3u);
    EXPECT_EQ(result.mismatches[1].address, 1000);
    EXPECT_EQ(result.mismatches[1].expected, quint8(changed[1000]));
    EXPECT_EQ(result.mismatches[1].actual, quint8(b.memory()[1000]));
    EXPECT_EQ(b.window().status[1], QStringLiteral("3 bytes diferentes"));
    ASSERT_EQ(b.window().boxes.size(), 1u);
    EXPECT_EQ(b.window().boxes[0].text, str(S::FileHasDifferences));
    EXPECT_EQ(b.window().boxes[0].title, QStringLiteral("Pelko"));
    EXPECT_EQ(b.window().boxes[0].icon, WindowSeam::Icon::NoIcon);
    EXPECT_EQ(b.window().status[0], str(S::Done));
}

TEST(CompareWithFile, comparesOnlyTheFilesLengthAndRefusesOneByteMore)
{
    RunBench b("atmega8", true);
    b.memory() = patternBytes(512, 2);

    EXPECT_EQ(compareWith(b, b.memory().left(100)).end, OpEnd::Succeeded);
    EXPECT_EQ(b.chip().decoded(ChipOp::ReadEeprom), 100);
    EXPECT_EQ(compareWith(b, b.memory()).end, OpEnd::Succeeded);
    EXPECT_EQ(b.chip().decoded(ChipOp::ReadEeprom), 612);

    EXPECT_EQ(compareWith(b, b.memory() + 'x').end, OpEnd::Stopped);
    ASSERT_EQ(b.window().boxes.size(), 1u);
    EXPECT_EQ(b.window().boxes[0].text, str(S::EepromTooSmall));
    EXPECT_EQ(b.chip().decoded(ChipOp::ReadEeprom), 612);

    const char *const empty[][2] = {{"empty.bin", ""}, {"end.hex", ":00000001FF\r\n"}};
    for (const auto &[name, text] : empty) {
        b.window().status[0].clear();
        EXPECT_EQ(compareWith(b, text, name).end, OpEnd::Stopped) << name;
        EXPECT_EQ(b.window().status[0], str(S::NothingToCompareShort)) << name;
    }
    EXPECT_EQ(b.chip().decoded(ChipOp::Enable), 2);
}

// Compared as what it is: HEX by name, HEX text under another name as the user answers, and
// a format the caller gives over both.
TEST(CompareWithFile, readsTheFileInTheFormatItIsIn)
{
    RunBench b("s52");
    b.memory() = patternBytes(4096, 1);
    const QByteArray head = b.memory().left(20);
    const QByteArray hexText = hexTextFromBinary(head);
    const struct
    {
        const char *name;
        std::optional<FileFormat> format;
        std::deque<int> answers;
        OpEnd end;
    } cases[] = {
        {"flash.ihx", std::nullopt, {}, OpEnd::Succeeded},
        {"flash.bin", std::nullopt, {WindowSeam::Yes}, OpEnd::Succeeded},
        {"flash.bin", std::nullopt, {WindowSeam::No}, OpEnd::Failed},
        {"flash.bin", FileFormat::Hex, {}, OpEnd::Succeeded},
        {"flash.hex", FileFormat::Binary, {}, OpEnd::Failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        b.window().boxes.clear();
        b.window().boxAnswers = c.answers;
        b.window().openAnswers = {b.writeFile(c.name, hexText)};
        EXPECT_EQ(CompareWithFile(b.host.link, b.window(), c.format).end, c.end);
        EXPECT_EQ(b.window().boxes.size(), c.answers.size() + (c.end == OpEnd::Failed));
    }
}

// Bytes never compared are not called identical.
TEST(CompareWithFile, aCancelSaysHowFarItGot)
{
    RunBench b("s52");
    b.memory() = patternBytes(4096, 1);
    b.atEvent(40, [&b] { b.state().cancel = true; });

    EXPECT_EQ(compareWith(b, b.memory().left(300)).end, OpEnd::Cancelled);

    EXPECT_EQ(b.window().status[1], str(S::CompareStoppedShort).arg(40).arg(300));
    EXPECT_EQ(b.window().status[0], str(S::Done));
    EXPECT_FALSE(b.state().cancel);
}

TEST(CompareWithFile, aPortLostMidwayIsNoComparison)
{
    RunBench b("s52");
    b.failAfter(3000);
    EXPECT_EQ(compareWith(b, b.memory().left(300)).end, OpEnd::PortLost);
    EXPECT_EQ(b.window().status[0], str(S::PortLostShort));
    EXPECT_TRUE(b.window().boxes.empty());
    EXPECT_NE(b.window().status[1], str(S::DataIdentical));
}
