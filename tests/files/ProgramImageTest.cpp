#include "files/ProgramImage.h"
#include "files/HexFile.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include <QDir>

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

TEST(ProgramImage, ExtensionChoosesTheFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.hex"));
    const QByteArray hexText = ":0100000042BD\r\n:00000001FF\r\n";
    const struct
    {
        const char *name;
        bool readAsHex;
    } cases[] = {{"a.hex", true},  {"b.HEX", true},      {"c.Hex", true},
                 {".hex", true},   {"d.hex.bin", false}, {"noextension", false},
                 {"e.bin", false}, {"f.txt", false},     {"dir.hex/inside", false},
                 {"g.hexx", false}};
    for (const auto &c : cases) {
        FakeWindow window;
        const QString name = dir.filePath(c.name);
        writeTestFile(name, hexText);
        const Loaded got = load(name, window);
        ASSERT_EQ(got.error, "<no error>") << c.name;
        if (c.readAsHex) {
            EXPECT_EQ(got.length, 1) << c.name;
            EXPECT_EQ(got.image.size(), 0xFFFEu) << c.name;
            EXPECT_EQ(got.image[0], 0x42) << c.name;
        } else {
            EXPECT_EQ(asBytes(got.image, got.length), hexText) << c.name;
        }
    }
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
        {"type4.hex", ":020000040000FA\r\n", "Invalid/unsupported block in.HEX file"},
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
        QTemporaryDir dir; // .ihx is not a .hex extension: copy it under one
        const QString name = dir.filePath("image.hex");
        ASSERT_TRUE(QFile::copy(fixture(c.hex), name)) << c.hex;
        FakeWindow window;
        const Loaded got = load(name, window);
        ASSERT_EQ(got.error, "<no error>") << c.hex;
        const QByteArray reference = readTestFile(fixture(c.reference));
        EXPECT_EQ(asBytes(got.image, got.length), reference) << c.hex;
        for (std::size_t i = std::size_t(got.length); i < got.image.size(); ++i)
            ASSERT_EQ(got.image[i], 0xFF) << c.hex << " at " << i;
    }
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
