#include "files/HexBinConversion.h"
#include "tests/files/FileTestHelpers.h"

#include <QDir>

namespace {

struct Converted
{
    std::string error;
    QByteArray output;
};

// Runs a conversion from a file holding input to a fresh output file in a temporary folder.
Converted convert(void (*conversion)(const QString &, const QString &), const QByteArray &input)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("in"), input);
    Converted result;
    result.error = errorOf([&] { conversion(dir.filePath("in"), dir.filePath("out")); });
    result.output = readTestFile(dir.filePath("out"));
    return result;
}

Converted hexToBin(const QByteArray &hexText)
{
    return convert(convertHexToBin, hexText);
}

Converted binToHex(const QByteArray &binary)
{
    return convert(convertBinToHex, binary);
}

TEST(HexToBin, WritesUpToTheHighestUsedAddress)
{
    QByteArray full;
    for (int a = 0; a < 0x800; a += 16) {
        const int sum = 0x10 + (a >> 8) + (a & 0xFF) + 16 * 0x3C;
        full += ":10" + QByteArray::number(a, 16).rightJustified(4, '0').toUpper() + "00" +
                QByteArray(16, '<').toHex().toUpper() +
                QByteArray::number(-sum & 0xFF, 16).rightJustified(2, '0').toUpper() + "\r\n";
    }
    const Converted covered = hexToBin(full + ":00000001FF\r\n");
    ASSERT_EQ(covered.error, "<no error>");
    EXPECT_EQ(covered.output, QByteArray(0x800, '\x3C'));

    const Converted single = hexToBin(":010100009965\r\n:00000001FF\r\n");
    ASSERT_EQ(single.error, "<no error>");
    EXPECT_EQ(single.output, QByteArray(0x100, '\xFF') + '\x99');

    const Converted endOnly = hexToBin(":00000001FF\r\n");
    EXPECT_EQ(endOnly.output, QByteArray(1, '\xFF'));
}

TEST(HexToBin, AFaultyHexFileWritesNothing)
{
    for (const char *text : {":02FFFE000708F2\r\n", ":03000000020030CC\r\n", "junk\r\n"}) {
        const Converted got = hexToBin(text);
        EXPECT_NE(got.error, "<no error>") << text;
        EXPECT_EQ(got.output, QByteArray("<missing>")) << text;
    }
}

TEST(HexToBin, ToolchainFilesMatchObjcopy)
{
    for (const ToolchainFixture &c : kToolchainFixtures) {
        QTemporaryDir dir;
        convertHexToBin(fixture(c.hex), dir.filePath("out.bin"));
        EXPECT_EQ(readTestFile(dir.filePath("out.bin")), readTestFile(fixture(c.reference)))
            << c.hex;
    }
}

TEST(BinToHex, WritesSixteenByteRecordsWithCrLf)
{
    QByteArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(char(i));
    const Converted got = binToHex(twenty);
    ASSERT_EQ(got.error, "<no error>");
    EXPECT_EQ(got.output, QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                                     ":0400100010111213A6\r\n"
                                     ":00000001FF\r\n"));

    const Converted empty = binToHex(QByteArray());
    ASSERT_EQ(empty.error, "<no error>");
    EXPECT_EQ(empty.output, QByteArray()) << "no data, no end record";
}

TEST(BinToHex, MatchesSrecCatByteForByte)
{
    QTemporaryDir dir;
    convertBinToHex(fixture("blink_atmega8.objcopy.bin"), dir.filePath("out.hex"));
    EXPECT_EQ(readTestFile(dir.filePath("out.hex")),
              readTestFile(fixture("blink_atmega8.srec_cat.hex")));
}

TEST(BinToHex, RefusesWhatSixteenBitHexCannotAddress)
{
    const Converted top = binToHex(QByteArray(65536, '\x11'));
    ASSERT_EQ(top.error, "<no error>");
    EXPECT_TRUE(top.output.endsWith(":10FFF00011111111111111111111111111111111F1\r\n"
                                    ":00000001FF\r\n"));

    QTemporaryDir dir;
    const QString big = dir.filePath("big.bin");
    writeTestFile(big, QByteArray(65537, '\x11'));
    EXPECT_EQ(errorOf([&] { convertBinToHex(big, dir.filePath("out.hex")); }),
              ("O arquivo \"" + big +
               "\" tem 65537 bytes: mais de 65536 não cabem num arquivo HEX de 16 bits")
                  .toStdString());
    EXPECT_FALSE(QFile::exists(dir.filePath("out.hex")));

    // A stream has no size to name: the limit it passed is named instead.
    EXPECT_EQ(errorOf([&] { convertBinToHex("/dev/zero", dir.filePath("out.hex")); }),
              "O arquivo \"/dev/zero\" passa de 65536 bytes: mais do que isso não cabe num "
              "arquivo HEX de 16 bits");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.hex")));
}

TEST(BinToHex, NeverOverwritesItsInput)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("same.bin");
    writeTestFile(in, "abc");
    ASSERT_TRUE(QFile::link(in, dir.filePath("alias.hex")));
    for (const QString &out : {in, dir.filePath("./same.bin"), dir.filePath("alias.hex")}) {
        EXPECT_EQ(
            errorOf([&] { convertBinToHex(in, out); }),
            ("Não foi possível criar o arquivo \"" + out + "\": é o próprio arquivo de entrada")
                .toStdString());
        EXPECT_EQ(readTestFile(in), QByteArray("abc"));
    }
}

TEST(Conversion, BinHexBinRoundTripsByteForByte)
{
    QTemporaryDir dir;
    for (int size : {1, 15, 16, 17, 4097, 65533, 65534}) {
        QByteArray binary = randomBytes(size, unsigned(size));
        binary[size - 1] = '\xFF'; // trailing 0xFF bytes survive: every input byte is used
        writeTestFile(dir.filePath("a.bin"), binary);
        convertBinToHex(dir.filePath("a.bin"), dir.filePath("b.hex"));
        convertHexToBin(dir.filePath("b.hex"), dir.filePath("c.bin"));
        EXPECT_EQ(readTestFile(dir.filePath("c.bin")), binary) << size;
    }
    writeTestFile(dir.filePath("empty.bin"), QByteArray());
    convertBinToHex(dir.filePath("empty.bin"), dir.filePath("empty.hex"));
    convertHexToBin(dir.filePath("empty.hex"), dir.filePath("back.bin"));
    EXPECT_EQ(readTestFile(dir.filePath("back.bin")), QByteArray(1, '\xFF'));
}

TEST(Conversion, BytesPastTheHexImageAreAnErrorNotATruncation)
{
    // The HEX -> BIN image ends at 0xFFFD; a 65,535-byte file reaches 0xFFFE with the last
    // byte of its last record (15 bytes at FFF0, line 4096).
    QTemporaryDir dir;
    writeTestFile(dir.filePath("a.bin"), QByteArray(65535, '\x01'));
    convertBinToHex(dir.filePath("a.bin"), dir.filePath("b.hex"));
    EXPECT_EQ(errorOf([&] { convertHexToBin(dir.filePath("b.hex"), dir.filePath("c.bin")); }),
              "Line 4096 of .HEX file puts data at address FFFE: this program handles only "
              "addresses below FFFE");
    EXPECT_FALSE(QFile::exists(dir.filePath("c.bin")));
}

TEST(Conversion, AFailedWriteLeavesTheOldOutputWhole)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.bin");
    writeTestFile(out, "previous contents");
    writeTestFile(dir.filePath("bad.hex"), ":03000000020030CC\r\n");
    EXPECT_NE(errorOf([&] { convertHexToBin(dir.filePath("bad.hex"), out); }), "<no error>");
    EXPECT_EQ(readTestFile(out), QByteArray("previous contents"));

    const QString nowhere = dir.filePath("no/dir/out.bin");
    writeTestFile(dir.filePath("good.hex"), ":00000001FF\r\n");
    EXPECT_EQ(errorOf([&] {
                  convertHexToBin(dir.filePath("good.hex"), nowhere);
              }).rfind(("Não foi possível criar o arquivo \"" + nowhere + "\"").toStdString(), 0),
              0u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary left behind";
}

} // namespace
