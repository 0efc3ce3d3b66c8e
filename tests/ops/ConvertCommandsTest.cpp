#include "ops/ConvertCommands.h"
#include "files/HexBinConversion.h"
#include "resources/StringTable.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include <QDir>

namespace {

// The dialogs as each was set up at the moment it was shown.
class DialogWindow : public FakeWindow
{
public:
    QString openFileName() override
    {
        openSeen = openFilter;
        return FakeWindow::openFileName();
    }
    QString saveFileName() override
    {
        saveSeen = saveFilter + QLatin1Char(' ') + saveDefaultExt;
        return FakeWindow::saveFileName();
    }
    QString openSeen, saveSeen;
};

// A folder with one HEX and one binary input, and a window whose dialogs answer from a script
// and hold what another command left in them.
struct ConvertBench
{
    ConvertBench()
    {
        writeTestFile(hexIn, ":0400100010111213A6\r\n:00000001FF\r\n");
        writeTestFile(binIn, QByteArray("\x01\x02\xFF", 3));
        window.openFilter = QStringLiteral("left by another command");
        window.saveFilter = QStringLiteral("save filter");
        window.saveDefaultExt = QStringLiteral(".other");
    }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir dir;
    QString hexIn = dir.filePath("in.hex");
    QString binIn = dir.filePath("in.bin");
    DialogWindow window;
};

TEST(ConvertCommands, EachDialogNamesTheFormatItReadsOrWrites)
{
    const struct
    {
        void (*command)(WindowSeam &);
        bool hexInput;
        const char *open;
        const char *save;
    } cases[] = {
        {HexToBinCommand, true, "Arquivos .HEX|*.hex", "Arquivos .BIN|*.bin .bin"},
        {BinToHexCommand, false, "Arquivos .BIN|*.bin", "Arquivos .HEX|*.hex .hex"},
    };
    for (const auto &c : cases) {
        ConvertBench bench;
        bench.window.openAnswers = {c.hexInput ? bench.hexIn : bench.binIn};
        c.command(bench.window); // the save dialog is cancelled
        EXPECT_EQ(bench.window.openSeen, c.open);
        EXPECT_EQ(bench.window.saveSeen, c.save);
    }
}

TEST(HexToBinCommand, ConvertsThroughTheSharedDialogs)
{
    ConvertBench bench;
    bench.window.openAnswers = {bench.hexIn};
    bench.window.saveAnswers = {bench.dir.filePath("out.bin")};
    HexToBinCommand(bench.window);
    EXPECT_EQ(readTestFile(bench.dir.filePath("out.bin")),
              QByteArray(16, '\xFF') + QByteArray("\x10\x11\x12\x13"));
    EXPECT_TRUE(bench.window.boxes.empty());
    EXPECT_EQ(bench.window.status[0], QString()) << "the status bar is not touched";
}

TEST(HexToBinCommand, AFaultyFileIsReportedBeforeTheSaveDialog)
{
    ConvertBench bench;
    writeTestFile(bench.hexIn, ":03000000020030CC\r\n");
    bench.window.openAnswers = {bench.hexIn};
    bench.window.saveAnswers = {bench.dir.filePath("out.bin")};
    EXPECT_EQ(errorOf([&] { HexToBinCommand(bench.window); }),
              "Checksum error in .HEX file\r\r CB <> CC");
    EXPECT_EQ(bench.window.saveShown, 0);
    EXPECT_EQ(bench.files(), QStringList({"in.bin", "in.hex"}));
}

TEST(BinToHexCommand, ConvertsThroughTheSharedDialogs)
{
    ConvertBench bench;
    bench.window.openAnswers = {bench.binIn};
    bench.window.saveAnswers = {bench.dir.filePath("out.hex")};
    BinToHexCommand(bench.window);
    EXPECT_EQ(readTestFile(bench.dir.filePath("out.hex")),
              QByteArray(":030000000102FFFB\r\n:00000001FF\r\n"));
}

TEST(BinToHexCommand, RefusesAnInputTooLargeBeforeTheSaveDialog)
{
    ConvertBench bench;
    writeTestFile(bench.binIn, QByteArray(65537, '\0'));
    bench.window.openAnswers = {bench.binIn};
    bench.window.saveAnswers = {bench.dir.filePath("out.hex")};
    EXPECT_EQ(errorOf([&] { BinToHexCommand(bench.window); }),
              str(S::BinTooLargeForHex).arg(bench.binIn).arg(65537).toStdString());
    EXPECT_EQ(bench.window.saveShown, 0);
}

TEST(ConvertCommands, CancellingEitherDialogWritesNothing)
{
    for (void (*command)(WindowSeam &) : {HexToBinCommand, BinToHexCommand}) {
        for (bool cancelOpen : {true, false}) {
            ConvertBench bench;
            if (!cancelOpen)
                bench.window.openAnswers = {command == HexToBinCommand ? bench.hexIn : bench.binIn};
            command(bench.window); // the scripts answer "cancelled" when they run dry
            EXPECT_EQ(bench.window.openShown, 1);
            EXPECT_EQ(bench.window.saveShown, cancelOpen ? 0 : 1);
            EXPECT_EQ(bench.files(), QStringList({"in.bin", "in.hex"}));
        }
    }
}

TEST(ConvertCommands, WriteTheSameBytesAsTheSharedConversions)
{
    ConvertBench bench;
    const QByteArray binary = randomBytes(1000, 7);
    writeTestFile(bench.binIn, binary);
    bench.window.openAnswers = {bench.binIn};
    bench.window.saveAnswers = {bench.dir.filePath("menu.hex")};
    BinToHexCommand(bench.window);
    convertBinToHex(bench.binIn, bench.dir.filePath("shared.hex"));
    EXPECT_EQ(readTestFile(bench.dir.filePath("menu.hex")),
              readTestFile(bench.dir.filePath("shared.hex")));

    bench.window.openAnswers = {bench.dir.filePath("menu.hex")};
    bench.window.saveAnswers = {bench.dir.filePath("back.bin")};
    HexToBinCommand(bench.window);
    EXPECT_EQ(readTestFile(bench.dir.filePath("back.bin")), binary);
}

TEST(BinToHexCommand, ChoosingTheInputAsOutputLeavesItUntouched)
{
    ConvertBench bench;
    bench.window.openAnswers = {bench.binIn};
    bench.window.saveAnswers = {bench.binIn};
    EXPECT_EQ(
        errorOf([&] { BinToHexCommand(bench.window); }),
        ("Não foi possível criar o arquivo \"" + bench.binIn + "\": é o próprio arquivo de entrada")
            .toStdString());
    EXPECT_EQ(readTestFile(bench.binIn), QByteArray("\x01\x02\xFF", 3));
}

} // namespace
