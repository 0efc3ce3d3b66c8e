#include "SimHost.h"
#include "resources/StringTable.h"
#include "sim/AdapterLines.h"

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

namespace {

// The quick link on a chip behind an adapter model.
struct QuickHost
{
    QuickHost(ChipModel model, int targetCode, const AdapterLines::Model &adapter,
              bool reversePhase = false)
        : model(model), adapter(adapter)
    {
        state.targetCode = targetCode;
        state.timing.writeDelayMs = 1;
        link.setQuick(true);
        link.OpenSerialPort(QStringLiteral("adapter"));
        chip->setReversePhase(reversePhase);
    }
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    SimChip *chip = nullptr;
    ChipModel model;
    AdapterLines::Model adapter;
    Link link{state, clock, window, [this](const QString &) -> std::unique_ptr<SerialLines> {
                  auto made = std::make_unique<SimChip>(model, clock);
                  chip = made.get();
                  return std::make_unique<AdapterLines>(std::move(made), clock, adapter);
              }};
};

} // namespace

// The AT89S51/52 page modes through the link: each page's bytes no faster than the write
// delay, so that the chip takes every one.
TEST(LinkAgainstChips, writesAndReadsAt89s52PagesWithEveryByteTaken)
{
    QuickHost host(ChipModel::AT89S52, 3, {});
    EXPECT_FALSE(host.link.codePages()); // not before the chip has been named
    host.link.allowCodePages(true);
    ASSERT_TRUE(host.link.codePages());
    quint8 page[Link::kCodePageBytes];
    for (int i = 0; i < Link::kCodePageBytes; ++i)
        page[i] = pattern(i);
    host.link.EnterProgrammingMode();
    ASSERT_TRUE(host.link.ConnectTarget());
    host.link.WriteCodePage(0x13, page);
    quint8 read[Link::kCodePageBytes] = {};
    host.link.ReadCodePage(0x13, read);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(read), Link::kCodePageBytes),
              QByteArray(reinterpret_cast<const char *>(page), Link::kCodePageBytes));
    EXPECT_EQ(host.chip->flash().mid(0x1300, Link::kCodePageBytes),
              QByteArray(reinterpret_cast<const char *>(page), Link::kCodePageBytes));
    EXPECT_EQ(host.chip->refusedPageBytes(), 0);
}

// On an adapter that reports CTS late, the connection measures how late from the signature's
// answer, and from then on the reads that matter wait that long: every byte reads back right
// at the fastest rung. In the reverse phase the chip shifts out a rising edge later, which the
// measurement finds too.
TEST(LinkAgainstChips, measuresALateCtsAtConnectAndReadsRightAtTheFastestRung)
{
    constexpr qint64 ms = 1000000;
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse phase" : "mode 0");
        QuickHost host(ChipModel::AT89S52, 3, {1 * ms, 20000, 2 * ms}, reverse);
        host.link.EnterProgrammingMode();
        ASSERT_TRUE(host.link.ConnectTarget());
        const QuickLines &lines = host.link.quickLines();
        ASSERT_TRUE(lines.settleKnown());
        // From the rising edge's return: the lag, less that call in mode 0, where the bit came
        // out on the falling edge before it.
        const double truthful = reverse ? 0.002 : 0.001;
        EXPECT_GE(lines.settleSeconds(), truthful);
        EXPECT_LE(lines.settleSeconds(), truthful * 1.1);
        for (int address = 0; address < 32; ++address)
            host.link.WriteTargetByte(address, pattern(address));
        for (int address = 0; address < 32; ++address)
            EXPECT_EQ(host.link.ReadTargetByte(address), pattern(address)) << address;
        EXPECT_EQ(host.state.timing.halfClockUs, 5);
    }
}

// Counted from the start of each edge call, the half-clock still gives the chip SCK phases no
// shorter than itself: a chip that garbles every bit of a shorter phase reads and writes right.
TEST(LinkAgainstChips, theQuickPathKeepsEverySckPhaseAHalfClockLong)
{
    QuickHost host(ChipModel::ATmega8, 6, {});
    host.state.timing.megaEepromWriteDelayMs = 12;
    host.chip->setBitErrors(5, 1);
    host.link.EnterProgrammingMode();
    ASSERT_TRUE(host.link.ConnectTarget());
    for (int address = 0; address < 16; ++address)
        host.link.WriteTargetByte(address, pattern(address));
    for (int address = 0; address < 16; ++address)
        EXPECT_EQ(host.link.ReadTargetByte(address), pattern(address)) << address;
    EXPECT_EQ(host.state.timing.halfClockUs, 5);
}
