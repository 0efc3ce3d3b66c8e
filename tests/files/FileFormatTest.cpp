#include "files/FileFormat.h"
#include "tests/files/FileTestHelpers.h"

#include <gtest/gtest.h>

TEST(FileFormat, hexByTheToolchainsNamesInAnyCaseAndBinaryOtherwise)
{
    const struct
    {
        const char *name;
        FileFormat format;
    } cases[] = {
        {"main.hex", FileFormat::Hex},
        {"MAIN.HEX", FileFormat::Hex},
        {"firmware.ihx", FileFormat::Hex},
        {"a.IHex", FileFormat::Hex},
        {"a.hx", FileFormat::Hex},
        {"data.eep", FileFormat::Hex},
        {"dir.hex/a.bin", FileFormat::Binary},
        {"a.bin", FileFormat::Binary},
        {"hex", FileFormat::Binary},
        {"a.hex.bin", FileFormat::Binary},
        {"a.hexx", FileFormat::Binary},
        {".hex", FileFormat::Hex},
        {"a.", FileFormat::Binary},
        {"-", FileFormat::Binary},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatByName(QString::fromLatin1(c.name)), c.format) << c.name;
}

TEST(FileFormat, hexTextIsEveryLineAWellFormedRecord)
{
    const struct
    {
        const char *what;
        QByteArray content;
        bool hex;
    } cases[] = {
        {"CR LF after every line", ":0100000042BD\r\n:00000001FF\r\n", true},
        {"LF, no line end at the end", ":0100000042BD\n:00000001FF", true},
        {"lone CRs", ":0100000042BD\r:00000001FF\r", true},
        {"lowercase digits", ":0100000042bd\n:00000001ff\n", true},
        {"the end record alone", ":00000001FF", true},
        {"an extended linear address record", ":020000040000FA\n:00000001FF\n", true},
        {"an empty line in the middle", ":0100000042BD\n\n:00000001FF\n", false},
        {"two line ends at the end", ":00000001FF\n\n", false},
        {"a wrong checksum", ":0100000042BC\n:00000001FF\n", false},
        {"a count that does not match", ":0200000042BC\n", false},
        {"a blank before the colon", " :00000001FF\n", false},
        {"a trailing blank", ":00000001FF \n", false},
        {"a digit that is no digit", ":0100000042BG\n", false},
        {"an odd number of digits", ":00000001FFF\n", false},
        {"too short for a record", ":0000FF\n", false},
        {"plain text", "hello\n", false},
        {"nothing", "", false},
        {"a line end alone", "\n", false},
        {"binary bytes", QByteArray("\x3A\x00\x01\xFF", 4), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(looksLikeIntelHex(c.content), c.hex) << c.what;
}

TEST(FileFormat, aFormatWordNamesHexOrBinAndAnOutputGoesByItsNameUnlessGiven)
{
    const std::optional<FileFormat> none;
    EXPECT_EQ(formatByWord(QStringLiteral("hex")), FileFormat::Hex);
    EXPECT_EQ(formatByWord(QStringLiteral("bin")), FileFormat::Binary);
    EXPECT_EQ(formatByWord(QStringLiteral("HEX")), std::nullopt);
    EXPECT_EQ(formatByWord(QStringLiteral("ihex")), std::nullopt);
    EXPECT_EQ(chooseOutputFormat(QStringLiteral("out.EEP"), none), FileFormat::Hex);
    EXPECT_EQ(chooseOutputFormat(QStringLiteral("out.bin"), FileFormat::Hex), FileFormat::Hex);
    EXPECT_EQ(chooseOutputFormat(QStringLiteral("out.hex"), FileFormat::Binary),
              FileFormat::Binary);
}

TEST(FileFormat, toolchainOutputIsHexTextAndTheirImagesAreNot)
{
    for (const ToolchainFixture &c : kToolchainFixtures) {
        EXPECT_TRUE(looksLikeIntelHex(readTestFile(fixture(c.hex)))) << c.hex;
        EXPECT_FALSE(looksLikeIntelHex(readTestFile(fixture(c.reference)))) << c.reference;
    }
    EXPECT_TRUE(looksLikeIntelHex(readTestFile(fixture("blink_atmega8_whole.hex"))));
}
