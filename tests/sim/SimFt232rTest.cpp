#include "link/PortOpenError.h"
#include "tests/sim/FtdiBench.h"
#include "tests/support/FakeFtdiBus.h"

#include <gtest/gtest.h>

// The lines over an FT232R in synchronous bit-bang, against the simulated one: where the
// answers are in the samples, which pins it drives, how full its sample buffer gets, and how
// it enters and leaves bit-bang.

// A read's answer is in the sample that shows the pins as each rising edge left them: one step
// later reads the next bit (a chip that shifts on the falling edge), one step earlier the bit
// before it (a chip that shifts after the rising edge).
TEST(FtdiStream, takesEachAnswerFromTheSampleAfterItsRisingEdge)
{
    const QByteArray pattern = QByteArray::fromHex("5aa501807f3cc3fe");
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse phase" : "mode 0");
        FtdiBench bench("atmega8", ChipModel::ATmega8, reverse);
        bench.chip->flash().replace(0, pattern.size(), pattern);
        bench.link.EnterProgrammingMode();
        ASSERT_TRUE(bench.link.ConnectTarget());
        QByteArray read(pattern.size(), '\0');
        bench.link.ReadTargetBytes(0, int(read.size()), reinterpret_cast<quint8 *>(read.data()));
        EXPECT_EQ(read.toHex(), pattern.toHex());
        EXPECT_EQ(bench.link.ReadTargetByte(3), 0x80);
    }
}

// D3 is MISO, an input: never made an output, so the chip's answer is what the samples show.
TEST(FtdiLines, neverDriveD3)
{
    FtdiBench bench("s52", ChipModel::AT89S52);
    bench.link.EnterProgrammingMode();
    EXPECT_TRUE(bench.link.ConnectTarget());
    bench.link.ReleaseLines();
    bench.link.closeSerialPort();
    EXPECT_EQ(bench.counts.d3Driven, 0);
}

// Reads packed as tightly as the buffer allows, never past it; the simulated FT232R refuses a
// write that would leave more than 128 samples unread.
TEST(FtdiLines, neverLeaveMoreSamplesUnreadThanTheBufferHolds)
{
    FtdiBench bench("atmega8", ChipModel::ATmega8);
    bench.link.EnterProgrammingMode();
    ASSERT_TRUE(bench.link.ConnectTarget());
    quint8 bytes[256];
    bench.link.ReadTargetBytes(0, 256, bytes);
    EXPECT_EQ(bench.counts.overruns, 0);
    EXPECT_EQ(bench.counts.peakUnread, SimFt232r::kSampleBuffer);

    VirtualClock clock;
    SimFt232r::Counts counts;
    SimFt232r device(clock, 1000000, &counts);
    device.setMode(FtdiDevice::Mode::SyncBitBang, FtdiPins::kOutputs);
    const quint8 steps[100] = {};
    device.write(steps, 100);
    EXPECT_THROW(device.write(steps, 29), PortLost);
    EXPECT_EQ(counts.overruns, 1);
    device.close();
}

// SCK stays low across both mode changes: into bit-bang when the lines open, back to the UART
// when they close, also when the session left SCK high.
TEST(FtdiLines, enterAndLeaveBitBangWithoutAStrayClockEdge)
{
    for (bool sckLeftHigh : {false, true}) {
        SCOPED_TRACE(sckLeftHigh ? "SCK left high" : "SCK left low");
        FtdiBench bench("s52", ChipModel::AT89S52);
        EXPECT_EQ(bench.counts.strayEdges, 0);
        bench.link.EnterProgrammingMode();
        EXPECT_TRUE(bench.link.ConnectTarget());
        if (sckLeftHigh)
            bench.link.port()->setRts(false);
        bench.link.closeSerialPort();
        EXPECT_EQ(bench.counts.strayEdges, 0);
        EXPECT_EQ(bench.counts.closes, 1);
    }
}

// A USB request that fails (the adapter pulled out) ends the session, and the device is still
// closed, so that the kernel's driver gets it back: while entering bit-bang, and in the middle
// of a run.
TEST(FtdiLines, giveTheDeviceBackAfterAUsbRequestFails)
{
    {
        VirtualClock clock;
        SimFt232r::Counts counts;
        auto device = std::make_unique<SimFt232r>(clock, 1000000, &counts);
        device->failAtCall(3);
        EXPECT_THROW(openFtdiLines(std::move(device), clock), PortLost);
        EXPECT_EQ(counts.closes, 1);
        EXPECT_EQ(counts.droppedOpen, 0);
    }
    FtdiBench bench("atmega8", ChipModel::ATmega8);
    bench.link.EnterProgrammingMode();
    ASSERT_TRUE(bench.link.ConnectTarget());
    bench.device->failAtCall(5);
    quint8 bytes[64];
    EXPECT_THROW(bench.link.ReadTargetBytes(0, 64, bytes), PortLost);
    bench.link.closeSerialPort();
    EXPECT_EQ(bench.counts.closes, 1);
    EXPECT_EQ(bench.counts.droppedOpen, 0);
}

// A device that takes the steps and then never sends their samples (nor an error) must end in
// a lost port, not hang the program.
TEST(FtdiLines, giveUpOnADeviceThatSendsNoSamples)
{
    FakeFtdiBus silent({{"A1", "FT232R USB UART", ""}}); // its devices read nothing, ever
    FtdiLines lines(silent.open("A1"));
    const quint8 steps[2] = {FtdiLines::kIdle, FtdiLines::kIdle};
    quint8 samples[2];
    EXPECT_THROW(lines.transfer(steps, samples, 2), PortLost);
}
