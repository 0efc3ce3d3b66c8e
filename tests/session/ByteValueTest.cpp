/*
 * Runs parseByteValue over a table of texts, each expected to give one byte or nothing.
 */
#include "session/ByteValue.h"

#include <gtest/gtest.h>

TEST(ByteValue, takesTheThreeFormsAndRefusesEverythingElse)
{
    // Bare text must be two hexadecimal digits, so "10" is 0x10 and "255" is refused. A lone digit
    // needs 0x before it, and 0b wants eight binary digits: seven or nine fail.
    const struct
    {
        const char *text;
        int value; // -1: refused
    } cases[] = {
        {"E1", 0xE1},         {"e1", 0xE1},      {"00", 0x00},        {"10", 0x10},
        {"0xE1", 0xE1},       {"0XD9", 0xD9},    {"0x3", 0x03},       {"0b11100001", 0xE1},
        {"0B00000000", 0x00}, {"3", -1},         {"255", -1},         {"0x", -1},
        {"0x100", -1},        {"0b1110000", -1}, {"0b111000012", -1}, {"0b11100002", -1},
        {"G1", -1},           {"", -1},          {" E1", -1},         {"E1 ", -1},
        {"-1", -1},           {"+E", -1},        {"0xG1", -1},
    };
    for (const auto &c : cases) {
        const std::optional<quint8> parsed = parseByteValue(QString::fromLatin1(c.text));
        if (c.value < 0)
            EXPECT_FALSE(parsed.has_value()) << c.text;
        else
            EXPECT_EQ(parsed, std::optional<quint8>(quint8(c.value))) << c.text;
    }
}
