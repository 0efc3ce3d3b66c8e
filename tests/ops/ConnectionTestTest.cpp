#include "ops/ConnectionTest.h"
#include "resources/StringTable.h"
#include "tests/support/DeviceBench.h"

#include <gtest/gtest.h>

TEST(TestConnection, at89s8252WithNothingConnectedPassesUnasked)
{
    DeviceBench b(2);

    EXPECT_EQ(TestConnection(b.link, b.window).end, OpEnd::Succeeded);

    EXPECT_EQ(hexBytes(b.lines->bytesSent()), "AC 53 00");
    EXPECT_EQ(b.window.status[0], str(S::ConnectionOk));
    EXPECT_EQ(b.state.timing.halfClockUs, 5);
    EXPECT_EQ(b.state.timing.writeDelayMs, 4);
}

TEST(TestConnection, clearsThePanelAndLetsEventsRunFirst)
{
    DeviceBench b(2);
    b.window.setStatusText(0, QStringLiteral("Concluído"));
    int linesCallsAtEvents = -1;
    b.window.onProcessEvents = [&] { linesCallsAtEvents = int(b.lines->calls.size()); };

    TestConnection(b.link, b.window);

    ASSERT_GE(b.window.statusHistory0.size(), 2);
    EXPECT_EQ(b.window.statusHistory0[1], QString());
    EXPECT_EQ(linesCallsAtEvents, 0);
}

TEST(TestConnection, at89s8253EepromUsesTheFlashInstructions)
{
    for (int code : {4, 5}) {
        DeviceBench b(code);
        b.lines->ctsAnswer = ctsReplying(signatureReply(4));

        TestConnection(b.link, b.window);

        EXPECT_EQ(hexBytes(b.lines->bytesSent()), "AC 53 00 00 28 00 30 00") << code;
        EXPECT_EQ(b.window.status[0], str(S::ConnectionOk));
    }
}

TEST(TestConnection, atmega8WithNoChipClimbsTheWholeLadderAndFails)
{
    for (bool ctsStuckAsserted : {false, true}) {
        SCOPED_TRACE(ctsStuckAsserted);
        DeviceBench b(7);
        b.lines->ctsAnswer = [=] { return ctsStuckAsserted; };

        EXPECT_EQ(TestConnection(b.link, b.window).end, OpEnd::NoAnswer);

        const QByteArray check = bytesOf({0x30, 0x00, 0x00, 0x00});
        EXPECT_EQ(hexBytes(b.lines->bytesSent()),
                  hexBytes(bytesOf({0xAC, 0x53, 0x00, 0x00}) + check.repeated(5)));
        EXPECT_EQ(b.window.status[0], str(S::CommError));
        EXPECT_EQ(b.state.timing.halfClockUs, 5);
        EXPECT_EQ(b.state.timing.writeDelayMs, 4 + 15);
        // Released by the failed check and once more by the test.
        EXPECT_EQ(b.clock.sleptMs(), 100 + 70 + 5 * 70 + 70 + 70);
    }
}

TEST(TestConnection, withNoPortStopsBeforeProgrammingMode)
{
    DeviceBench b(7, false);

    TestConnection(b.link, b.window);

    EXPECT_EQ(b.window.status[0], str(S::NoPort));
    EXPECT_EQ(b.clock.sleptMs(), 0);
    EXPECT_EQ(b.state.timing.writeDelayMs, 4);
}
