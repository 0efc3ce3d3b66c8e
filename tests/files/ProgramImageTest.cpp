#include "files/ProgramImage.h"
#include "files/HexFile.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include "resources/StringTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

const vetorbyte kUntouched = {1, 2, 3};

struct Loaded
{
    qint32 length;
    vetorbyte image;
    std::string error;
};

Loaded load(const QString &fileName, FakeWindow &window)
{
    Loaded result{-1, kUntouched, "<no error>"};
    result.error =
        errorOf([&] { result.length = LoadProgramImage(fileName, result.image, window); });
    return result;
}

QByteArray asBytes(const vetorbyte &image, qint32 length)
{
    return QByteArray(reinterpret_cast<const char *>(image.data()), length);
}

// A file of the given size without writing its bytes: the file system keeps it sparse.
void makeSizedFile(const QString &name, qint64 size)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

TEST(ProgramImage, BinaryFilesLoadUpTo64K)
{
    QTemporaryDir dir;
    FakeWindow window;
    for (int size : {0, 1, 65535, 65536, 65537, 100000}) {
        const QString name = dir.filePath(QStringLiteral("prog%1.bin").arg(size));
        const QByteArray content = randomBytes(size, unsigned(size));
        writeTestFile(name, content);
        const Loaded got = load(name, window);
        ASSERT_EQ(got.error, "<no error>") << size;
        const int expected = qMin(size, 65536);
        EXPECT_EQ(got.length, expected);
        EXPECT_EQ(int(got.image.size()), expected);
        EXPECT_EQ(asBytes(got.image, got.length), content.left(expected)) << size;
    }
    EXPECT_TRUE(window.boxes.empty());
}

TEST(ProgramImage, FilesOverTenMillionBytesAreRefusedWithABox)
{
    QTemporaryDir dir;
    FakeWindow window;
    makeSizedFile(dir.filePath("big.bin"), 10000001);
    const Loaded big = load(dir.filePath("big.bin"), window);
    EXPECT_EQ(big.length, 0);
    EXPECT_EQ(big.image, kUntouched);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "Erro");
    EXPECT_EQ(window.boxes[0].text, "Arquivo muito grande para ser carregado");
    EXPECT_EQ(window.boxes[0].icon, WindowSeam::Icon::Critical);
    EXPECT_EQ(window.boxes[0].buttons, int(WindowSeam::Ok));

    makeSizedFile(dir.filePath("limit.bin"), 10000000);
    const Loaded limit = load(dir.filePath("limit.bin"), window);
    EXPECT_EQ(limit.length, 65536);
    EXPECT_EQ(window.boxes.size(), 1u) << "exactly 10,000,000 bytes passes";

    makeSizedFile(dir.filePath("big.hex"), 10000001);
    EXPECT_EQ(load(dir.filePath("big.hex"), window).length, 0);
    EXPECT_EQ(window.boxes.size(), 2u) << "the limit holds for .hex too";
}

// A HEX name is read as HEX; any other name holding HEX text makes the window ask, and the
// answer decides; a binary name holding anything else is binary without a question.
TEST(ProgramImage, TheNameChoosesTheFormatAndHexTextUnderABinaryNameIsAskedAbout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.hex"));
    const QByteArray hexText = ":0100000042BD\r\n:00000001FF\r\n";
    enum Read { AsHex, AsBinary, Declined };
    const struct
    {
        const char *name;
        QByteArray content;
        bool asked;
        int answer; // the box's answer, when asked
        Read read;
    } cases[] = {
        {"a.hex", hexText, false, 0, AsHex},
        {"b.HEX", hexText, false, 0, AsHex},
        {"c.Hex", hexText, false, 0, AsHex},
        {".hex", hexText, false, 0, AsHex},
        {"firmware.ihx", hexText, false, 0, AsHex},
        {"e.IHEX", hexText, false, 0, AsHex},
        {"f.hx", hexText, false, 0, AsHex},
        {"g.eep", hexText, false, 0, AsHex},
        {"d.hex.bin", hexText, true, WindowSeam::Yes, AsHex},
        {"noextension", hexText, true, WindowSeam::No, AsBinary},
        {"e.bin", hexText, true, WindowSeam::Cancel, Declined},
        {"dir.hex/inside", hexText, true, WindowSeam::Yes, AsHex},
        {"g.hexx", hexText, true, WindowSeam::No, AsBinary},
        {"h.bin", "\x02\x00\x30", false, 0, AsBinary},
        {"i.bin", ":not a record\n", false, 0, AsBinary},
        // What editors and transfers leave around HEX text does not make it binary.
        {"blank-line.bin", hexText + "\r\n", true, WindowSeam::Yes, AsHex},
        {"ctrl-z.bin", hexText + "\x1A", true, WindowSeam::Yes, AsHex},
        {"nul.bin", hexText + QByteArray(5, '\0'), true, WindowSeam::Yes, AsHex},
        {"bom.bin", "\xEF\xBB\xBF" + hexText, true, WindowSeam::No, AsBinary},
        {"blanks.bin", ":0100000042BD \r\n:00000001FF\t\r\n", true, WindowSeam::Cancel, Declined},
    };
    for (const auto &c : cases) {
        FakeWindow window;
        window.boxAnswers = {c.answer};
        const QString name = dir.filePath(c.name);
        writeTestFile(name, c.content);
        const Loaded got = load(name, window);
        ASSERT_EQ(got.error, "<no error>") << c.name;
        ASSERT_EQ(window.boxes.size(), c.asked ? 1u : 0u) << c.name;
        if (c.asked) {
            EXPECT_EQ(window.boxes[0].title, str(S::TitleAttention));
            EXPECT_EQ(window.boxes[0].text, str(S::FormatQuestion).arg(QFileInfo(name).fileName()));
            EXPECT_EQ(window.boxes[0].buttons,
                      int(WindowSeam::Yes | WindowSeam::No | WindowSeam::Cancel));
            EXPECT_EQ(window.boxes[0].defaultButton, int(WindowSeam::Yes)) << c.name;
        }
        if (c.read == AsHex) {
            EXPECT_EQ(got.length, 1) << c.name;
            EXPECT_EQ(got.image.size(), 0xFFFEu) << c.name;
            EXPECT_EQ(got.image[0], 0x42) << c.name;
        } else if (c.read == AsBinary) {
            EXPECT_EQ(asBytes(got.image, got.length), c.content) << c.name;
        } else {
            EXPECT_EQ(got.length, 0) << c.name;
            EXPECT_EQ(got.image, kUntouched) << c.name;
        }
    }
}

// A format given by the caller is neither questioned nor overruled by the name.
TEST(ProgramImage, AGivenFormatOverridesTheName)
{
    QTemporaryDir dir;
    const QByteArray hexText = ":0100000042BD\n";
    writeTestFile(dir.filePath("a.bin"), hexText);
    writeTestFile(dir.filePath("a.hex"), hexText);
    FakeWindow window;
    vetorbyte image;
    const FormatQuestion ask = windowFormatQuestion(window);
    ImageLoad got =
        loadProgramFile(ImageSource::file(dir.filePath("a.bin")), FileFormat::Hex, image, ask);
    EXPECT_EQ(got.length, 1);
    EXPECT_EQ(image[0], 0x42);
    got = loadProgramFile(ImageSource::file(dir.filePath("a.hex")), FileFormat::Binary, image, ask);
    EXPECT_EQ(got.length, hexText.size());
    EXPECT_EQ(asBytes(image, got.length), hexText);
    EXPECT_TRUE(window.boxes.empty());
}

// The end record alone keeps its loaded length of one 0xFF byte, but is known to hold
// nothing, as an empty binary file is.
TEST(ProgramImage, ALoadSaysWhetherTheFileStoresAnyByte)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray content;
        qint32 length;
        bool storesData;
    } cases[] = {
        {"end.hex", ":00000001FF\r\n", 1, false},
        {"nothing.hex", "", 1, false},
        {"empty.bin", "", 0, false},
        {"one.hex", ":0100000042BD\n", 1, true},
        {"ff.hex", ":01000000FF00\n", 1, true},
        {"one.bin", "x", 1, true},
    };
    for (const auto &c : cases) {
        writeTestFile(dir.filePath(c.name), c.content);
        FakeWindow window;
        vetorbyte image;
        const ImageLoad got = loadProgramFile(ImageSource::file(dir.filePath(c.name)), std::nullopt,
                                              image, windowFormatQuestion(window));
        EXPECT_EQ(got.end, ImageLoad::End::Loaded) << c.name;
        EXPECT_EQ(got.length, c.length) << c.name;
        EXPECT_EQ(got.storesData, c.storesData) << c.name;
    }
}

// HEX text is what the HEX reader reads with data, or lines of well-formed records, and
// stays so under what editors and transfers add to a text; a binary that only starts with a
// colon is binary.
TEST(ProgramImage, HexTextIsKnownThroughTheVariantsTextsPickUp)
{
    const QByteArray hexText = ":0100000042BD\r\n:00000001FF\r\n";
    const struct
    {
        const char *what;
        QByteArray content;
        bool hex;
    } cases[] = {
        {"plain", hexText, true},
        {"a blank line after the end record", hexText + "\r\n", true},
        {"a Ctrl-Z at the end", hexText + "\x1A", true},
        {"a Ctrl-Z right after the end record", ":0100000042BD\n:00000001FF\x1A", true},
        {"NUL padding", hexText + QByteArray(128, '\0'), true},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + hexText, true},
        {"a blank at the end of each line", ":0100000042BD \n:00000001FF \n", true},
        {"tabs and blanks before CR LF", ":0100000042BD\t \r\n:00000001FF \r\n", true},
        {"all of them", "\xEF\xBB\xBF:0100000042BD \r\n:00000001FF \r\n\r\n\x1A\x1A", true},
        {"no end record", ":0100000042BD\n", true},
        {"lowercase digits", ":0100000042bd\n:00000001ff\n", true},
        {"the end record alone", ":00000001FF\n\n", true},
        {"an empty line in the middle", ":0100000042BD\n\n:00000001FF\n", false},
        {"a colon and binary bytes", QByteArray(":\x00\x01\xFF\x3A\x10", 6), false},
        {"a colon and text", ":not a record\n", false},
        {"a wrong checksum", ":0100000042BC\n:00000001FF\n", false},
        {"a blank inside a record", ":01000000 42BD\n:00000001FF\n", false},
        {"a blank before the colon", " :0100000042BD\n", false},
        {"a byte-order mark alone", "\xEF\xBB\xBF", false},
        {"nothing", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(holdsHexText(c.content), c.hex) << c.what;
}

// The reason the one loader gives for its format, from what the caller gave, the name or
// the stream, and the content.
TEST(ProgramImage, TheFormatComesWithItsReason)
{
    const QByteArray hexText = ":0100000042BD\n:00000001FF\n";
    const QByteArray binary = "\x02\x00\x30";
    const std::optional<FileFormat> none;
    const ImageSource in = ImageSource::argument(QStringLiteral("-"));
    const struct
    {
        ImageSource source;
        std::optional<FileFormat> given;
        QByteArray content;
        FormatReason reason;
    } cases[] = {
        {ImageSource::file("a.hex"), none, binary, FormatReason::HexName},
        {ImageSource::file("a.ihx"), none, hexText, FormatReason::HexName},
        {ImageSource::file("a.bin"), none, binary, FormatReason::Binary},
        {ImageSource::file("a.bin"), none, hexText, FormatReason::HexTextUnderBinaryName},
        {ImageSource::file("a.bin"), none, hexText + "\x1A", FormatReason::HexTextUnderBinaryName},
        {ImageSource::file("noextension"), none, hexText, FormatReason::HexTextUnderBinaryName},
        {ImageSource::file("a.bin"), FileFormat::Hex, binary, FormatReason::Given},
        {ImageSource::file("a.hex"), FileFormat::Binary, hexText, FormatReason::Given},
        {ImageSource::file("-"), none, hexText, FormatReason::HexTextUnderBinaryName},
        {in, none, hexText, FormatReason::HexStream},
        {in, none, binary, FormatReason::Binary},
        {in, FileFormat::Binary, hexText, FormatReason::Given},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatReason(c.source, c.given, c.content), c.reason)
            << qPrintable(c.source.name) << ' ' << c.content.toStdString();

    // The load says what it decided, and the digest of what it read.
    QTemporaryDir dir;
    const QString name = dir.filePath("fw.bin");
    writeTestFile(name, hexText);
    vetorbyte image;
    const ImageLoad load = loadProgramFile(ImageSource::file(name), std::nullopt, image,
                                           [](const QString &) { return FileFormat::Hex; });
    EXPECT_EQ(load.reason, FormatReason::HexTextUnderBinaryName);
    EXPECT_EQ(load.format, FileFormat::Hex);
    EXPECT_EQ(load.length, 1);
    EXPECT_EQ(load.sha256.toHex(),
              QCryptographicHash::hash(hexText, QCryptographicHash::Sha256).toHex());
    const ImageLoad refused = loadProgramFile(ImageSource::file(name), std::nullopt, image, {});
    EXPECT_EQ(refused.end, ImageLoad::End::Declined);
}

// The window has no standard input: a file named "-" is a file.
TEST(ProgramImage, ANameIsAFileEvenWhenItIsADash)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeTestFile(QStringLiteral("-"), "\x01\x02\x03");
    FakeWindow window;
    const Loaded got = load(QStringLiteral("-"), window);
    QDir::setCurrent(before);
    ASSERT_EQ(got.error, "<no error>");
    EXPECT_EQ(asBytes(got.image, got.length), QByteArray("\x01\x02\x03"));
}

TEST(ProgramImage, HexImagesAre0xFFFEBytesOf0xFFUnderTheRecords)
{
    QTemporaryDir dir;
    FakeWindow window;
    const QString name = dir.filePath("p.hex");

    writeTestFile(name, ":10010000A0A1A2A3A4A5A6A7A8A9AAABACADAEAF77\r\n:00000001FF\r\n");
    Loaded got = load(name, window);
    ASSERT_EQ(got.error, "<no error>");
    EXPECT_EQ(got.length, 0x110);
    ASSERT_EQ(got.image.size(), 0xFFFEu);
    for (int i = 0; i < 0xFFFE; ++i)
        ASSERT_EQ(got.image[std::size_t(i)], (i >= 0x100 && i < 0x110) ? 0xA0 + i - 0x100 : 0xFF)
            << i;

    writeTestFile(name, ":00000001FF\r\n");
    got = load(name, window);
    EXPECT_EQ(got.length, 1);
    EXPECT_EQ(got.image[0], 0xFF);
}

TEST(ProgramImage, AFaultyFileLeavesTheCallersImageAlone)
{
    QTemporaryDir dir;
    FakeWindow window;
    const struct
    {
        const char *name;
        const char *text;
        const char *error;
    } cases[] = {
        {"sum.hex", ":03000000020030CC\r\n", "Checksum error in .HEX file\r\r CB <> CC"},
        {"top.hex", ":02FFFD000708F3\r\n",
         "Line 1 of .HEX file puts data at address FFFE: this program handles only addresses "
         "below FFFE"},
        {"type6.hex", ":0000000600FA\r\n", "Invalid/unsupported block in.HEX file"},
    };
    for (const auto &c : cases) {
        writeTestFile(dir.filePath(c.name), c.text);
        const Loaded got = load(dir.filePath(c.name), window);
        EXPECT_EQ(got.error, c.error) << c.name;
        EXPECT_EQ(got.image, kUntouched) << c.name;
    }
    for (const char *missing : {"missing.bin", "missing.hex"}) {
        const Loaded got = load(dir.filePath(missing), window);
        EXPECT_EQ(got.error, ("Não foi possível abrir o arquivo \"" + dir.filePath(missing) +
                              "\": arquivo ou pasta inexistente")
                                 .toStdString());
        EXPECT_EQ(got.image, kUntouched);
    }
    EXPECT_TRUE(window.boxes.empty());
}

TEST(ProgramImage, ToolchainHexFilesMatchObjcopyAndSrecCat)
{
    for (const ToolchainFixture &c : kToolchainFixtures) {
        FakeWindow window;
        const Loaded got = load(fixture(c.hex), window);
        EXPECT_TRUE(window.boxes.empty()) << c.hex;
        ASSERT_EQ(got.error, "<no error>") << c.hex;
        const QByteArray reference = readTestFile(fixture(c.reference));
        EXPECT_EQ(asBytes(got.image, got.length), reference) << c.hex;
        for (std::size_t i = std::size_t(got.length); i < got.image.size(); ++i)
            ASSERT_EQ(got.image[i], 0xFF) << c.hex << " at " << i;
    }
}

// avr-objcopy of a whole AVR ELF puts the EEPROM section at 0x810000: refused with the way
// to make the two files. Left out, the flash alone loads as objcopy's image.
TEST(ProgramImage, AnAvrEepromSectionIsRefusedWithTheWayToSplitIt)
{
    FakeWindow window;
    const Loaded whole = load(fixture("blink_atmega8_whole.hex"), window);
    EXPECT_EQ(whole.error,
              "Line 11 of .HEX file puts data at address 810000: this program handles only "
              "addresses below FFFE. Data at 810000 and above is an AVR EEPROM section: make the "
              "flash file with avr-objcopy -R .eeprom (or -j .text -j .data) and the EEPROM file "
              "with avr-objcopy -j .eeprom --change-section-lma .eeprom=0");
    EXPECT_EQ(whole.image, kUntouched);
    const Loaded flash = load(fixture("blink_atmega8.hex"), window);
    EXPECT_EQ(asBytes(flash.image, flash.length),
              readTestFile(fixture("blink_atmega8.objcopy.bin")));
}

TEST(ProgramImage, SegmentRecordsPlaceDataPastTheLoadableImage)
{
    // srec_cat's 20-bit file: a copy at 0 and one at 0x12340 behind a type 02 record.
    THexFile hex;
    hex.setUnusedBytes(0xFF);
    hex.LoadFromFile(fixture("blink8051_segments.hex"));
    const QByteArray upper = readTestFile(fixture("blink8051_segments_upper.srec_cat.bin"));
    hex.setDataSize(0x12340 + upper.size());
    hex.Update();
    QByteArray low, high;
    const QByteArray reference = readTestFile(fixture("blink8051.objcopy.bin"));
    for (int i = 0; i < reference.size(); ++i)
        low.append(char(hex.DataBin(i)));
    for (int i = 0; i < upper.size(); ++i)
        high.append(char(hex.DataBin(0x12340 + i)));
    EXPECT_EQ(low, reference);
    EXPECT_EQ(high, upper);

    // Loaded for a chip, the upper copy falls outside the 0xFFFE-byte image: every checksum
    // in the file is right, so the error names the place, not the checksum.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(fixture("blink8051_segments.hex"), dir.filePath("seg.hex")));
    FakeWindow window;
    EXPECT_EQ(load(dir.filePath("seg.hex"), window).error,
              "Line 9 of .HEX file puts data at address 12340: this program handles only "
              "addresses below FFFE");
}

TEST(FileSize, SixtyFourBitSizesAndPlatformWildcards)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("Prog.BIN"), QByteArray(1234, 'x'));
    writeTestFile(dir.filePath("zeta.bin"), QByteArray(7, 'x'));
    writeTestFile(dir.filePath("odd[1].bin"), QByteArray(3, 'x'));
    makeSizedFile(dir.filePath("huge.bin"), 5000000000LL);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const struct
    {
        const char *pattern;
        qint64 size;
    } cases[] = {
        {"Prog.BIN", 1234},
        {"missing.bin", -1},
        {"huge.bin", 5000000000LL},
        {"P*.BIN", 1234},
        {"prog.bin", -1},
        {"*.nothing", -1},
        {"z???.bin", 7},
        {"*.bin", 5000000000LL},
        {"[pP]rog.*", 1234},
        {"odd[1].bin", 3},
        {"s*", 0},
        {"sub", 0},
        {"", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileSizeOf(c.pattern[0] ? dir.filePath(c.pattern) : QString()), c.size)
            << c.pattern;
}

} // namespace
