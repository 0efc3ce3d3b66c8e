#include "SimHost.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

namespace {

// How the program sets each chip up: its target codes and write delays.
struct ChipSetup
{
    ChipModel model;
    int flashCode;
    int eepromCode; // 0: no EEPROM
    int writeDelayMs;
};

constexpr ChipSetup kSetups[] = {
    {ChipModel::AT89S8252, 2, 1, 3},  {ChipModel::AT89S8253, 5, 4, 4},
    {ChipModel::AT89S53, 2, 0, 3},    {ChipModel::AT89S52, 3, 0, 1},
    {ChipModel::AT89S51, 3, 0, 1},    {ChipModel::ATmega8, 7, 6, 7},
    {ChipModel::ATmega8515, 7, 6, 7}, {ChipModel::ATmega8535, 7, 6, 7},
};

void setUp(SimHost &host, const ChipSetup &setup, int targetCode)
{
    host.state.targetCode = targetCode;
    host.state.flashCapacity = chipProfile(setup.model).flashSize;
    host.state.eepromCapacity = chipProfile(setup.model).eepromSize;
    host.state.timing.writeDelayMs = setup.writeDelayMs;
    host.state.timing.megaEepromWriteDelayMs = 12;
}

quint8 pattern(int address)
{
    return quint8(address * 7 + 13 + (address >> 8));
}

} // namespace

TEST(LinkAgainstChips, writesAndReadsBackEveryMemoryOfEveryChip)
{
    for (const ChipSetup &setup : kSetups) {
        for (SimChip::Memory memory : {SimChip::Memory::Flash, SimChip::Memory::Eeprom}) {
            const bool flash = memory == SimChip::Memory::Flash;
            const int code = flash ? setup.flashCode : setup.eepromCode;
            if (code == 0)
                continue;
            SCOPED_TRACE(std::string(chipProfile(setup.model).name) +
                         (flash ? " flash" : " eeprom"));
            SimHost host(setup.model);
            setUp(host, setup, code);
            const int size = host.chip->memory(memory).size();

            host.link.EnterProgrammingMode();
            ASSERT_TRUE(host.link.ConnectTarget());
            host.state.pageBase = 0;
            for (int address = 0; address < size; ++address)
                host.link.WriteTargetByte(address, pattern(address));
            if (code == 7) // one byte into another page commits the last one
                host.link.WriteTargetByte(0, pattern(0));
            int wrong = 0;
            for (int address = 0; address < size; ++address)
                wrong += host.link.ReadTargetByte(address) != pattern(address);
            host.link.ReleaseLines();

            EXPECT_EQ(wrong, 0);
            const QByteArray &stored = host.chip->memory(memory);
            int differ = 0;
            for (int address = 0; address < size; ++address)
                differ += quint8(stored[address]) != pattern(address);
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(host.state.timing.halfClockUs, 5);
        }
    }
}

TEST(LinkAgainstChips, connectsToASlowChipAtTheThirdRung)
{
    SimHost host(ChipModel::ATmega8);
    setUp(host, kSetups[5], 7);
    host.chip->setSlowOutput(25);
    host.chip->flash()[0x41] = char(0x3C);
    host.link.EnterProgrammingMode();
    EXPECT_TRUE(host.link.ConnectTarget());
    EXPECT_EQ(host.chip->decoded(ChipOp::ReadSignature), 3); // at 5, 7 and 25 us
    EXPECT_EQ(host.state.timing.halfClockUs, 25);
    EXPECT_EQ(host.state.timing.writeDelayMs, 7 + 6);
    EXPECT_EQ(host.link.ReadTargetByte(0x41), 0x3C);
}

TEST(LinkAgainstChips, reportsNoChipOnAnAtmega8AfterTheWholeLadder)
{
    for (SimChip::NoChip noChip : {SimChip::NoChip::CtsClear, SimChip::NoChip::CtsAsserted}) {
        SimHost host(ChipModel::ATmega8);
        setUp(host, kSetups[5], 7);
        host.chip->setNoChip(noChip);
        host.link.EnterProgrammingMode();
        EXPECT_FALSE(host.link.ConnectTarget());
        EXPECT_EQ(host.window.status[0], str(S::CommError));
        EXPECT_EQ(host.state.timing.halfClockUs, 5);
        EXPECT_EQ(host.state.timing.writeDelayMs, 7 + 15);
    }
}

TEST(LinkAgainstChips, aWriteDelayShorterThanTheChipsCycleShowsInTheReadBack)
{
    struct Case
    {
        ChipSetup setup;
        int targetCode;
    };
    const Case cases[] = {
        {{ChipModel::AT89S8253, 5, 4, 1}, 5},
        {{ChipModel::AT89S8252, 2, 1, 1}, 1},
        {{ChipModel::AT89S52, 3, 0, 0}, 3},
        {{ChipModel::ATmega8, 7, 6, 7}, 6}, // with the EEPROM delay below
        {{ChipModel::ATmega8, 7, 6, 2}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(chipProfile(c.setup.model).name) + " code " +
                     std::to_string(c.targetCode));
        SimHost host(c.setup.model);
        setUp(host, c.setup, c.targetCode);
        host.state.timing.megaEepromWriteDelayMs = 2;
        host.link.EnterProgrammingMode();
        ASSERT_TRUE(host.link.ConnectTarget());
        host.state.pageBase = 0;
        int wrong = 0;
        // Two pages' worth, so that the ATmega8 flash commits a page and loads during its cycle.
        for (int address = 0; address < 130; ++address) {
            host.link.WriteTargetByte(address, pattern(address));
            if (c.targetCode != 7)
                wrong += host.link.ReadTargetByte(address) != pattern(address);
        }
        if (c.targetCode == 7) {
            host.clock.sleepMs(10);
            host.link.WriteTargetByte(0, 0);
            host.clock.sleepMs(10);
            for (int address = 0; address < 128; ++address)
                wrong += host.link.ReadTargetByte(address) != pattern(address);
        }
        EXPECT_GT(wrong, 0);
    }
}
