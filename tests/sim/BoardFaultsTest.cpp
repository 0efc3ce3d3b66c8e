#include "tests/sim/SimHost.h"

#include <gtest/gtest.h>

namespace {

QString enableReply(NamedPortHost &host)
{
    QByteArray replies;
    for (int byte : {0xAC, 0x53, 0x00, 0x00})
        replies.append(char(host.link.SpiTransfer(quint8(byte))));
    return hexBytes(replies);
}

} // namespace

// What the cable reads back during Programming Enable through each fault, and whether the
// chip behind it took the instruction.
TEST(BoardFaults, eachFaultChangesWhatTheCableReadsAsItsWiringWould)
{
    const struct
    {
        const char *port;
        const char *read;
        bool chipEnabled;
    } cases[] = {
        {"sim:atmega8", "FF AC 53 00", true},
        {"sim:atmega8+miso-low", "00 00 00 00", true},    // a short to ground
        {"sim:atmega8+miso-high", "FF FF FF FF", true},   // powered, MISO held high
        {"sim:atmega8+bridged", "AC 53 00 00", true},     // MOSI wins over MISO
        {"sim:s52+no-clock", "FF FF FF FF", false},       // no crystal: SCK ignored
        {"sim:atmega8+extra-edge", "FF AC 53 00", false}, // echoes, but out of step
        {"sim:s52+extra-edge", "FF AC 53 00", false},     // no 0x69: never decoded
        {"sim:s52", "FF AC 53 69", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        NamedPortHost host(QString::fromLatin1(c.port));
        ASSERT_NE(host.chip, nullptr);
        EXPECT_EQ(enableReply(host).toStdString(), c.read);
        EXPECT_EQ(host.chip->programmingEnabled(), c.chipEnabled);
    }
}

TEST(BoardFaults, anExtraEdgeKeepsTheChipOutOfStepUntilReset)
{
    NamedPortHost host(QStringLiteral("sim:atmega8+extra-edge"));
    for (int i = 0; i < 3; ++i)
        enableReply(host);
    EXPECT_FALSE(host.chip->programmingEnabled());

    host.chip->reset();
    enableReply(host);
    EXPECT_TRUE(host.chip->programmingEnabled());
}

TEST(BoardFaults, aLooseContactOpensMisoEveryOtherPeriod)
{
    NamedPortHost host(QStringLiteral("sim:atmega8+loose-contact=10ms"));
    EXPECT_EQ(enableReply(host).toStdString(), "FF AC 53 00");
    host.clock.sleepMs(10); // into the open half
    EXPECT_EQ(enableReply(host).toStdString(), "FF FF FF FF");
    host.clock.sleepMs(10); // back in contact
    EXPECT_EQ(enableReply(host).toStdString(), "00 AC 53 00");
}
