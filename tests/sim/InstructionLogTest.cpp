#include "SimHost.h"

#include <gtest/gtest.h>

// The log a test asks of a chip: each instruction taken in, with its address as the chip
// reads it, its last byte and the times of its first and last clock edges, in order.
TEST(InstructionLog, recordsWhatTheChipTookInOnlyOnceAsked)
{
    SimHost host(ChipModel::ATmega8, 7);
    host.enable();
    host.send({0x40, 0x00, 0x02, 0x11});
    EXPECT_TRUE(host.chip->instructionLog().empty());
    host.chip->setInstructionLog(true);

    host.send({0x48, 0x00, 0x03, 0x5A}); // high byte of word 3
    host.waitUs(5000);
    host.send({0x4C, 0x00, 0x20, 0x00}); // page at word 0x20
    host.send({0x28, 0x00, 0x21, 0x00}); // read the high byte of word 0x21
    host.send({0x12, 0x34, 0x56, 0x78}); // nothing the chip knows

    const std::vector<SimChip::Decoded> &log = host.chip->instructionLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].op, ChipOp::LoadPage);
    EXPECT_EQ(log[0].address, 7);
    EXPECT_EQ(log[0].lastByte, 0x5A);
    EXPECT_EQ(log[1].op, ChipOp::WritePage);
    EXPECT_EQ(log[1].address, 0x20);
    EXPECT_EQ(log[2].op, ChipOp::ReadFlash);
    EXPECT_EQ(log[2].address, 0x43);
    // 32 bits at 5 us a half clock, and the pause between the first two.
    EXPECT_GE(log[0].endNs - log[0].startNs, 31 * 10'000);
    EXPECT_GE(log[1].startNs - log[0].endNs, 5'000'000);
    EXPECT_LT(log[2].startNs - log[1].endNs, 1'000'000);

    host.chip->setInstructionLog(true);
    EXPECT_TRUE(host.chip->instructionLog().empty());
}
