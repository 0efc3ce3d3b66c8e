#include "files/FileFormat.h"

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
