#include "SimHost.h"
#include "tests/support/RecordingLines.h"

#include <gtest/gtest.h>

namespace {

const auto b = bytesOf;

std::string hex(const QByteArray &bytes)
{
    return hexBytes(bytes).toStdString();
}

std::string named(ChipModel model, const QByteArray &instruction)
{
    return std::string(chipProfile(model).name) + ' ' + hex(instruction);
}

quint8 at(const QByteArray &memory, int index)
{
    return quint8(memory[index]);
}

} // namespace

TEST(SimChipEnable, repliesAsEachDatasheetSaysAndGatesEveryOtherInstruction)
{
    struct Case
    {
        ChipModel model;
        QByteArray enableReply;
        QByteArray read12;  // reads flash byte 0x12
        QByteArray write13; // writes 0x00 to flash byte 0x13 (an ATmega8 only loads its buffer)
    };
    // The four-byte chips shift back each byte one byte later (the first reply is the last byte
    // of the instruction before); the AT89S8252 and AT89S53 say nothing.
    const Case cases[] = {
        {ChipModel::AT89S8252, b({0xFF, 0xFF, 0xFF}), b({0x01, 0x12, 0}), b({0x02, 0x13, 0})},
        {ChipModel::AT89S53, b({0xFF, 0xFF, 0xFF}), b({0x01, 0x12, 0}), b({0x02, 0x13, 0})},
        {ChipModel::AT89S52, b({0x00, 0xAC, 0x53, 0x69}), b({0x20, 0, 0x12, 0}),
         b({0x40, 0, 0x13, 0})},
        {ChipModel::AT89S51, b({0x00, 0xAC, 0x53, 0x69}), b({0x20, 0, 0x12, 0}),
         b({0x40, 0, 0x13, 0})},
        {ChipModel::AT89S8253, b({0x00, 0xAC, 0x53, 0x69}), b({0x20, 0, 0x12, 0}),
         b({0x40, 0, 0x13, 0})},
        // The AVR only echoes: 0x53 during the third byte is its sign of being in step.
        {ChipModel::ATmega8, b({0x00, 0xAC, 0x53, 0x00}), b({0x20, 0, 0x09, 0}),
         b({0x48, 0, 0x09, 0})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(chipProfile(c.model).name);
        SimHost host(c.model);
        host.chip->flash()[0x12] = char(0x5A);
        EXPECT_NE(host.ask(c.read12), 0x5A);
        host.send(c.write13);
        host.waitUs(600000);
        EXPECT_FALSE(host.chip->programmingEnabled());

        EXPECT_EQ(hex(host.enable()), hex(c.enableReply));
        EXPECT_TRUE(host.chip->programmingEnabled());
        EXPECT_EQ(host.ask(c.read12), 0x5A);
        EXPECT_EQ(at(host.chip->flash(), 0x13), 0xFF); // nothing was written before enable
    }
}

TEST(SimChipSignature, answersAtItsOwnAddressesAndNowhereElse)
{
    struct Case
    {
        ChipModel model;
        QByteArray instruction;
        quint8 reply;
    };
    const Case cases[] = {
        {ChipModel::AT89S52, b({0x28, 0x00, 0x00, 0x00}), 0x1E},
        {ChipModel::AT89S52, b({0x28, 0x01, 0x00, 0x00}), 0x52},
        {ChipModel::AT89S52, b({0x28, 0x02, 0x00, 0x00}), 0x06},
        {ChipModel::AT89S51, b({0x28, 0x01, 0x00, 0x00}), 0x51},
        {ChipModel::AT89S8253, b({0x28, 0x00, 0x30, 0x00}), 0x1E},
        {ChipModel::AT89S8253, b({0x28, 0x00, 0x31, 0x00}), 0x73},
        {ChipModel::AT89S8253, b({0x28, 0x00, 0x00, 0x00}), 0xFF},
        {ChipModel::ATmega8, b({0x30, 0x00, 0x00, 0x00}), 0x1E},
        {ChipModel::ATmega8, b({0x30, 0x00, 0x01, 0x00}), 0x93},
        {ChipModel::ATmega8, b({0x30, 0x00, 0x02, 0x00}), 0x07},
        // The old three-byte chips have no signature read: 28 is a code read of 0x0500 there.
        {ChipModel::AT89S8252, b({0x29, 0x00, 0x00}), 0x11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(named(c.model, c.instruction));
        SimHost host(c.model);
        host.chip->flash()[0x0500] = char(0x11);
        host.enable();
        EXPECT_EQ(host.ask(c.instruction), c.reply);
    }
}

TEST(SimChipAddressing, decodesTheHighAddressBitsWhereEachChipCarriesThem)
{
    struct Case
    {
        ChipModel model;
        QByteArray write5A;
        SimChip::Memory memory;
        int index;
    };
    const Case cases[] = {
        {ChipModel::AT89S53, b({0x7E, 0xFF, 0x5A}), SimChip::Memory::Flash, 0x2FFF},
        {ChipModel::AT89S8252, b({0xFA, 0xFF, 0x5A}), SimChip::Memory::Flash, 0x1FFF},
        {ChipModel::AT89S8252, b({0x3E, 0xFF, 0x5A}), SimChip::Memory::Eeprom, 0x7FF},
        {ChipModel::AT89S52, b({0x40, 0x1F, 0xFF, 0x5A}), SimChip::Memory::Flash, 0x1FFF},
        // Address bits above the memory are ignored.
        {ChipModel::AT89S51, b({0x40, 0x1F, 0xFF, 0x5A}), SimChip::Memory::Flash, 0x0FFF},
        {ChipModel::AT89S8253, b({0x40, 0x2F, 0xFF, 0x5A}), SimChip::Memory::Flash, 0x2FFF},
        {ChipModel::AT89S8253, b({0xC0, 0x04, 0x00, 0x5A}), SimChip::Memory::Eeprom, 0x400},
        {ChipModel::ATmega8, b({0xC0, 0x01, 0xFF, 0x5A}), SimChip::Memory::Eeprom, 0x1FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(named(c.model, c.write5A));
        SimHost host(c.model);
        host.enable();
        host.send(c.write5A);
        const QByteArray &memory = host.chip->memory(c.memory);
        EXPECT_EQ(at(memory, c.index), 0x5A);
        EXPECT_EQ(memory.count(char(0xFF)), memory.size() - 1);
    }
}

TEST(SimChipAddressing, readsAboveTwelveKilobytesFindNoMemory)
{
    SimHost host(ChipModel::AT89S53);
    host.chip->flash().fill(0);
    host.enable();
    EXPECT_EQ(host.ask({0x85, 0x00, 0x00}), 0xFF); // 0x3000
    EXPECT_EQ(host.ask({0x7D, 0xFF, 0x00}), 0x00); // 0x2FFF
}

TEST(SimChipWriteCycle, at89sAnswersDataPollingUntilTheCycleEndsAndDropsWritesMeanwhile)
{
    SimHost host(ChipModel::AT89S8253);
    host.enable();
    host.send({0x40, 0x01, 0x00, 0xA5});
    // During the 4 ms cycle a read returns the byte with bit 7 inverted, whatever its address.
    EXPECT_EQ(host.ask({0x20, 0x01, 0x00, 0x00}), 0x25);
    EXPECT_EQ(host.ask({0xA0, 0x00, 0x10, 0x00}), 0x25);
    host.send({0x40, 0x01, 0x01, 0x11}); // lost: the chip is busy
    EXPECT_TRUE(host.chip->busy());
    host.waitUs(4000);
    EXPECT_FALSE(host.chip->busy());
    EXPECT_EQ(host.ask({0x20, 0x01, 0x00, 0x00}), 0xA5);
    EXPECT_EQ(host.ask({0x20, 0x01, 0x01, 0x00}), 0xFF);
}

TEST(SimChipWriteCycle, atmegaEepromReadsFfOnlyAtTheCellBeingWritten)
{
    SimHost host(ChipModel::ATmega8);
    host.chip->eeprom()[0x11] = char(0x33);
    host.enable();
    host.send({0xC0, 0x00, 0x10, 0x5A});
    EXPECT_EQ(host.ask({0xA0, 0x00, 0x10, 0x00}), 0xFF);
    EXPECT_EQ(host.ask({0xA0, 0x00, 0x11, 0x00}), 0x33);
    host.waitUs(9000);
    EXPECT_EQ(host.ask({0xA0, 0x00, 0x10, 0x00}), 0x5A);
}

TEST(SimChipWriteCycle, flashWithoutAutoEraseOnlyClearsBits)
{
    struct Case
    {
        ChipModel model;
        QByteArray write0F;
        quint8 result; // of 0x0F written over 0xF5
    };
    const Case cases[] = {
        {ChipModel::AT89S52, b({0x40, 0x00, 0x20, 0x0F}), 0x05},
        {ChipModel::AT89S8253, b({0x40, 0x00, 0x20, 0x0F}), 0x05},
        // The AT89S8252 and AT89S53 erase each byte themselves in serial programming.
        {ChipModel::AT89S8252, b({0x02, 0x20, 0x0F}), 0x0F},
        {ChipModel::AT89S53, b({0x02, 0x20, 0x0F}), 0x0F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(chipProfile(c.model).name);
        SimHost host(c.model);
        host.chip->flash()[0x20] = char(0xF5);
        host.enable();
        host.send(c.write0F);
        EXPECT_EQ(at(host.chip->flash(), 0x20), c.result);
    }
}

TEST(SimChipErase, clearsMemoriesAndLockAndIgnoresInstructionsWhileItRuns)
{
    struct Case
    {
        ChipModel model;
        QByteArray erase;
        QByteArray readFlash0;
        int eraseUs;
    };
    const Case cases[] = {
        {ChipModel::AT89S52, b({0xAC, 0x80, 0, 0}), b({0x20, 0, 0, 0}), 500000},
        {ChipModel::AT89S8252, b({0xAC, 0x04, 0}), b({0x01, 0, 0}), 16000},
        {ChipModel::AT89S8253, b({0xAC, 0x80, 0, 0}), b({0x20, 0, 0, 0}), 16000},
        {ChipModel::ATmega8, b({0xAC, 0x80, 0, 0}), b({0x20, 0, 0, 0}), 9000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(chipProfile(c.model).name);
        SimHost host(c.model);
        host.chip->flash().fill(0x12);
        host.chip->eeprom().fill(0x34);
        host.chip->setLockBits(0xF8);
        host.enable();
        host.send(c.erase);
        EXPECT_TRUE(host.chip->busy());
        EXPECT_EQ(host.ask(c.readFlash0), 0xFF);
        host.send(c.erase.size() == 3 ? b({0x02, 0x00, 0x00}) : b({0x40, 0x00, 0x00, 0x00}));
        host.waitUs(c.eraseUs);
        EXPECT_FALSE(host.chip->busy());
        EXPECT_EQ(host.chip->flash().count(char(0xFF)), host.chip->flash().size());
        EXPECT_EQ(host.chip->eeprom().count(char(0xFF)), host.chip->eeprom().size());
        EXPECT_EQ(host.chip->lockBits(), 0xFF);
    }
}

TEST(SimChipErase, atmegaKeepsEepromWhenEesaveIsProgrammed)
{
    SimHost host(ChipModel::ATmega8);
    host.chip->setFuseHigh(0xD1); // EESAVE (bit 3) programmed
    host.chip->eeprom().fill(0x34);
    host.chip->flash().fill(0x12);
    host.enable();
    host.send({0xAC, 0x80, 0x00, 0x00});
    EXPECT_EQ(host.chip->eeprom().count(char(0x34)), 512);
    EXPECT_EQ(host.chip->flash().count(char(0xFF)), 8192);
}

TEST(SimChipPageBuffer, writesTheLoadedBytesToTheAddressedPageThenEmpties)
{
    SimHost host(ChipModel::ATmega8);
    host.enable();
    host.send({0x40, 0x00, 0x00, 0x11}); // word 0 low
    host.send({0x48, 0x00, 0x00, 0x22}); // word 0 high
    host.send({0x40, 0x00, 0x3F, 0x33}); // word 31 low: the page index has five bits
    host.send({0x48, 0x00, 0x25, 0x44}); // word 37 lands on word 5 of the buffer
    EXPECT_EQ(host.chip->flash().count(char(0xFF)), 8192); // loading writes nothing yet

    host.send({0x4C, 0x0F, 0xE5, 0x00}); // page at word 0xFE0; the low five bits are ignored
    const int base = 0xFE0 * 2;
    EXPECT_EQ(at(host.chip->flash(), base), 0x11);
    EXPECT_EQ(at(host.chip->flash(), base + 1), 0x22);
    EXPECT_EQ(at(host.chip->flash(), base + 62), 0x33);
    EXPECT_EQ(at(host.chip->flash(), base + 11), 0x44);
    EXPECT_EQ(host.chip->flash().count(char(0xFF)), 8192 - 4);
    // While the page is written its bytes read 0xFF; the rest of the flash reads normally.
    EXPECT_EQ(host.ask({0x20, 0x0F, 0xE0, 0x00}), 0xFF);
    host.chip->flash()[0] = char(0x77);
    EXPECT_EQ(host.ask({0x20, 0x00, 0x00, 0x00}), 0x77);
    host.waitUs(4500);
    EXPECT_EQ(host.ask({0x20, 0x0F, 0xE0, 0x00}), 0x11);

    // The buffer emptied itself: writing it to page 0 changes nothing there.
    host.send({0x4C, 0x00, 0x00, 0x00});
    EXPECT_EQ(at(host.chip->flash(), 0), 0x77);
    EXPECT_EQ(host.chip->flash().count(char(0xFF)), 8192 - 5);
}

TEST(SimChipPageBuffer, loadsDuringAPageWriteAreLost)
{
    SimHost host(ChipModel::ATmega8);
    host.enable();
    host.send({0x4C, 0x00, 0x00, 0x00});
    host.send({0x40, 0x00, 0x01, 0x99});
    host.waitUs(4500);
    host.send({0x4C, 0x00, 0x20, 0x00});
    EXPECT_EQ(host.chip->flash().count(char(0xFF)), 8192);
}

TEST(SimChipLock, at89sLockModesForbidWritesThenReadsUntilAnErase)
{
    struct Case
    {
        ChipModel model;
        QByteArray writeLock;
        QByteArray writeFlash0;
        QByteArray readFlash0;
        bool readsHidden;
        quint8 lockBits;
    };
    const Case cases[] = {
        {ChipModel::AT89S52, b({0xAC, 0xE1, 0, 0}), b({0x40, 0, 0, 0x00}), b({0x20, 0, 0, 0}),
         false, 0xFE},
        {ChipModel::AT89S52, b({0xAC, 0xE2, 0, 0}), b({0x40, 0, 0, 0x00}), b({0x20, 0, 0, 0}), true,
         0xFD},
        {ChipModel::AT89S8253, b({0xAC, 0xE6, 0, 0}), b({0x40, 0, 0, 0x00}), b({0x20, 0, 0, 0}),
         false, 0xFE},
        {ChipModel::AT89S8253, b({0xAC, 0xE3, 0, 0}), b({0x40, 0, 0, 0x00}), b({0x20, 0, 0, 0}),
         true, 0xFB},
        {ChipModel::AT89S8252, b({0xAC, 0x67, 0}), b({0x02, 0, 0x00}), b({0x01, 0, 0}), false,
         0xFE},
        {ChipModel::AT89S53, b({0xAC, 0x07, 0}), b({0x02, 0, 0x00}), b({0x01, 0, 0}), true, 0xF8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(named(c.model, c.writeLock));
        SimHost host(c.model);
        host.chip->flash()[0] = char(0x5A);
        host.enable();
        host.send(c.writeLock);
        host.waitUs(5000);
        EXPECT_EQ(host.chip->lockBits(), c.lockBits);
        host.send(c.writeFlash0);
        host.waitUs(5000);
        EXPECT_EQ(at(host.chip->flash(), 0), 0x5A);
        EXPECT_EQ(host.ask(c.readFlash0), c.readsHidden ? 0xFF : 0x5A);
    }
}

TEST(SimChipLock, at89s52HidesItsSignatureOnceReadsAreLocked)
{
    SimHost host(ChipModel::AT89S52);
    host.enable();
    host.send({0xAC, 0xE1, 0x00, 0x00});
    host.waitUs(1000);
    EXPECT_EQ(host.ask({0x28, 0x00, 0x00, 0x00}), 0x1E);
    host.send({0xAC, 0xE2, 0x00, 0x00});
    host.waitUs(1000);
    EXPECT_EQ(host.ask({0x28, 0x00, 0x00, 0x00}), 0xFF);
    EXPECT_EQ(host.ask({0x24, 0x00, 0x00, 0x00}), 0x0C); // LB3 LB2 LB1 in bits 4..2, 1 = programmed
}

TEST(SimChipLock, atmegaLockBitsGuardMemoriesAndFusesAndReadBack)
{
    SimHost host(ChipModel::ATmega8);
    host.chip->eeprom()[0] = char(0x5A);
    host.enable();
    host.send({0xAC, 0xE0, 0x00, 0xFE}); // LB1: no more programming
    host.waitUs(4500);
    EXPECT_EQ(host.ask({0x58, 0x00, 0x00, 0x00}), 0xFE);
    host.send({0xC0, 0x00, 0x00, 0x00});
    host.waitUs(9000);
    host.send({0xAC, 0xA0, 0x00, 0x00});
    host.waitUs(4500);
    EXPECT_EQ(host.ask({0xA0, 0x00, 0x00, 0x00}), 0x5A);
    EXPECT_EQ(host.chip->fuseLow(), 0xE1);

    host.send({0xAC, 0xE0, 0x00, 0x3C}); // LB2 as well; bits 7, 6 always stay 1
    host.waitUs(4500);
    EXPECT_EQ(host.chip->lockBits(), 0xFC);
    EXPECT_EQ(host.ask({0xA0, 0x00, 0x00, 0x00}), 0xFF);
    host.send({0xAC, 0xE0, 0x00, 0xFF}); // lock bits cannot be unprogrammed but by an erase
    host.waitUs(4500);
    EXPECT_EQ(host.ask({0x58, 0x00, 0x00, 0x00}), 0xFC);
}

TEST(SimChipFuses, atmegaFusesReadBackButSpienCannotBeChangedSerially)
{
    SimHost host(ChipModel::ATmega8);
    host.enable();
    EXPECT_EQ(host.ask({0x50, 0x00, 0x00, 0x00}), 0xE1);
    EXPECT_EQ(host.ask({0x58, 0x08, 0x00, 0x00}), 0xD9);
    host.send({0xAC, 0xA0, 0x00, 0xE4});
    host.waitUs(4500);
    host.send({0xAC, 0xA8, 0x00, 0xFF});
    host.waitUs(4500);
    EXPECT_EQ(host.ask({0x50, 0x00, 0x00, 0x00}), 0xE4);
    EXPECT_EQ(host.ask({0x58, 0x08, 0x00, 0x00}), 0xDF);
    EXPECT_EQ(host.ask({0x38, 0x00, 0x00, 0x00}), chipProfile(ChipModel::ATmega8).calibration[0]);
}

TEST(SimChipFuses, atmegaWithRstdisblProgrammedRefusesProgrammingAfterReset)
{
    SimHost host(ChipModel::ATmega8);
    host.enable();
    host.send({0xAC, 0xA8, 0x00, 0x59});
    host.waitUs(4500);
    EXPECT_EQ(host.ask({0x58, 0x08, 0x00, 0x00}), 0x59); // in force only after a reset
    host.chip->reset();
    host.enable();
    EXPECT_FALSE(host.chip->programmingEnabled());
    EXPECT_NE(host.ask({0x30, 0x00, 0x00, 0x00}), 0x1E);
}

TEST(SimChipFuses, at89s8253UserFusesReadBackInTheLowNibble)
{
    SimHost host(ChipModel::AT89S8253);
    host.enable();
    EXPECT_EQ(host.ask({0x21, 0x00, 0x00, 0x00}), 0xFF);
    host.send({0xAC, 0x19, 0x00, 0x00});
    host.waitUs(4000);
    EXPECT_EQ(host.chip->userFuses(), 0x09);
    EXPECT_EQ(host.ask({0x21, 0x00, 0x00, 0x00}), 0xF9);
}

TEST(SimChipFaults, noChipHoldsCtsWhereverItIsStuck)
{
    SimHost host(ChipModel::ATmega8);
    host.chip->setNoChip(SimChip::NoChip::CtsClear);
    EXPECT_EQ(hex(host.send({0xAC, 0x53, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00})),
              hex(b({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
    EXPECT_FALSE(host.chip->programmingEnabled());
    host.chip->setNoChip(SimChip::NoChip::CtsAsserted);
    EXPECT_EQ(hex(host.send({0x30, 0x00, 0x00, 0x00})), hex(b({0, 0, 0, 0})));
}

TEST(SimChipFaults, slowOutputAnswersOnlyFromItsHalfClockOn)
{
    SimHost host(ChipModel::ATmega8, 7);
    host.chip->setSlowOutput(25);
    host.link.EnterProgrammingMode(); // the chip still hears a fast clock
    EXPECT_TRUE(host.chip->programmingEnabled());
    // Each line call costs a microsecond of virtual time, so a phase is about 2 us longer
    // than the half-clock wait.
    for (int half : {5, 7, 20}) {
        host.state.timing.halfClockUs = half;
        EXPECT_FALSE(host.link.CheckSignature()) << half;
    }
    for (int half : {25, 205}) {
        host.state.timing.halfClockUs = half;
        EXPECT_TRUE(host.link.CheckSignature()) << half;
    }
}

TEST(SimChipFaults, stuckCellKeepsItsValueThroughWritesButNotThroughErase)
{
    SimHost host(ChipModel::AT89S8252);
    host.chip->setStuckCell(SimChip::Memory::Eeprom, 0x123);
    host.chip->eeprom()[0x123] = char(0x42);
    host.enable();
    host.send({0x0E, 0x23, 0x00});
    host.waitUs(2500);
    host.send({0x0E, 0x24, 0x00});
    EXPECT_EQ(at(host.chip->eeprom(), 0x123), 0x42);
    EXPECT_EQ(at(host.chip->eeprom(), 0x124), 0x00);
    host.waitUs(2500);
    host.send({0xAC, 0x04, 0x00});
    EXPECT_EQ(at(host.chip->eeprom(), 0x123), 0xFF);
}

// A write whose address the cable hit: the chip takes the nth byte write one address lower,
// over a byte that has already been written, and the addressed byte keeps what it held.
TEST(SimChipFaults, aStrayWriteLandsOnTheByteBelowOnce)
{
    SimHost host(ChipModel::AT89S8252);
    host.chip->setStrayWrite(2);
    host.enable();
    for (int address : {0x120, 0x121, 0x122}) {
        host.send({0x0E, address & 0xFF, address & 0x0F}); // EEPROM 0x1xx, value = low nibble
        host.waitUs(2500);
    }
    EXPECT_EQ(at(host.chip->eeprom(), 0x120), 0x01);
    EXPECT_EQ(at(host.chip->eeprom(), 0x121), 0xFF);
    EXPECT_EQ(at(host.chip->eeprom(), 0x122), 0x02);
}

// Loads that no page write took stay in the buffer: a page write commits them with the bytes
// loaded since, and the buffer is empty again afterwards.
TEST(SimChipPageBuffer, aStaleBufferIsWrittenWithThePageThatFollows)
{
    SimHost host(ChipModel::ATmega8);
    host.chip->fillPageBuffer(0x5A);
    host.enable();
    host.send({0x40, 0x00, 0x01, 0x11}); // word 1 low, of page 0
    host.send({0x4C, 0x00, 0x00, 0x00});
    host.waitUs(4500);
    EXPECT_EQ(host.chip->flash().left(4), bytesOf({0x5A, 0x5A, 0x11, 0x5A}));
    EXPECT_EQ(host.chip->flash().left(64).count(char(0x5A)), 63);
    host.send({0x4C, 0x00, 0x20, 0x00});
    host.waitUs(4500);
    EXPECT_EQ(host.chip->flash().mid(64, 64), QByteArray(64, char(0xFF)));
}

TEST(SimChipFaults, bitErrorsStrikeOnlyBelowTheirHalfClockAndRepeatExactly)
{
    auto readTwentyTimes = [](int halfClockUs) {
        SimHost host(ChipModel::AT89S52);
        host.chip->flash().fill(char(0xA5));
        host.enable();
        host.chip->setBitErrors(25, 13);
        host.state.timing.halfClockUs = halfClockUs;
        QByteArray reads;
        for (int i = 0; i < 20; ++i)
            reads.append(char(host.ask({0x20, 0x00, quint8(i), 0x00})));
        return reads;
    };
    const QByteArray fast = readTwentyTimes(5);
    EXPECT_NE(fast.count(char(0xA5)), fast.size());
    EXPECT_GT(fast.count(char(0xA5)), 0);
    EXPECT_EQ(hex(readTwentyTimes(5)), hex(fast));
    EXPECT_EQ(readTwentyTimes(25).count(char(0xA5)), 20);
}

TEST(SimChipLock, readLockShowsEachFamilysPolarity)
{
    struct Case
    {
        ChipModel model;
        QByteArray programLb1;
        QByteArray readLock;
        quint8 fresh, afterLb1;
    };
    const Case cases[] = {
        // The AT89S51/52 show a programmed lock bit as 1, in bits 2..4.
        {ChipModel::AT89S52, b({0xAC, 0xE1, 0, 0}), b({0x24, 0, 0, 0}), 0x00, 0x04},
        {ChipModel::AT89S8253, b({0xAC, 0xE6, 0, 0}), b({0x24, 0, 0, 0}), 0xFF, 0xFE},
        {ChipModel::ATmega8, b({0xAC, 0xE0, 0, 0xFE}), b({0x58, 0, 0, 0}), 0xFF, 0xFE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(chipProfile(c.model).name);
        SimHost host(c.model);
        host.enable();
        EXPECT_EQ(host.ask(c.readLock), c.fresh);
        host.send(c.programLb1);
        host.waitUs(5000);
        EXPECT_EQ(host.ask(c.readLock), c.afterLb1);
    }
}

// Mode 0 takes MOSI at the rising SCK edge, the reverse phase at the falling one: a host that
// changes MOSI between the two edges of a bit reaches only one of them. Whoever holds MOSI
// through both edges, as the described transfer does, reaches both.
TEST(SimChipPhase, eachPhaseTakesMosiAtItsOwnEdge)
{
    // Programming Enable with MOSI right at the rising edge only, then at the falling one only.
    const auto sendWithMosiRightAt = [](SimHost &host, bool atRise) {
        for (int byte : {0xAC, 0x53, 0x00, 0x00}) {
            for (int bit = 7; bit >= 0; --bit) {
                const bool one = (byte >> bit) & 1;
                host.chip->setDtr(atRise ? !one : one);
                host.chip->setRts(false);
                host.chip->setDtr(atRise ? one : !one);
                host.chip->setRts(true);
            }
        }
    };
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse phase" : "mode 0");
        SimHost host(ChipModel::AT89S52, 3);
        host.chip->setReversePhase(reverse);
        sendWithMosiRightAt(host, true);
        EXPECT_EQ(host.chip->programmingEnabled(), !reverse);
        host.chip->reset();
        sendWithMosiRightAt(host, false);
        EXPECT_EQ(host.chip->programmingEnabled(), reverse);

        // The described transfer holds MOSI through both edges and reads CTS between them.
        host.chip->reset();
        host.state.timing.writeDelayMs = 1;
        host.link.EnterProgrammingMode();
        EXPECT_TRUE(host.link.CheckSignature());
        host.link.WriteTargetByte(0x1234, 0xA5);
        EXPECT_EQ(host.link.ReadTargetByte(0x1234), 0xA5);
        EXPECT_EQ(at(host.chip->flash(), 0x1234), 0xA5);
    }
}

// The AT89S51/52 page modes: the command, the page number (A12..A8), then 256 bytes in or out.
// The chip writes each byte on its own; one that comes while the byte before it is still being
// written is lost.
TEST(SimChipCodePages, writesAndReadsWholePagesAndRefusesBytesThatComeTooFast)
{
    QByteArray page(256, '\0');
    for (int i = 0; i < 256; ++i)
        page[i] = char(i * 7 + 3);
    const struct
    {
        ChipModel model;
        int pageByte;
        int address; // where that page lies in the chip
    } cases[] = {{ChipModel::AT89S52, 0x1F, 0x1F00}, {ChipModel::AT89S51, 0x1F, 0x0F00}};
    for (const auto &c : cases) {
        SCOPED_TRACE(chipProfile(c.model).name);
        SimHost host(c.model);
        host.enable();
        host.send({0x50, c.pageByte});
        for (char byte : page) {
            host.send(QByteArray(1, byte));
            host.waitUs(500); // the byte write time
        }
        EXPECT_EQ(host.chip->flash().mid(c.address, 256), page);
        EXPECT_EQ(host.chip->flash().count(char(0xFF)),
                  host.chip->flash().size() - 256 + page.count(char(0xFF)));
        EXPECT_EQ(host.chip->refusedPageBytes(), 0);
        EXPECT_EQ(host.chip->decoded(ChipOp::WriteCodePage), 1);

        // Read back: each reply comes during its own byte, and the next instruction decodes.
        host.send({0x30, c.pageByte});
        EXPECT_EQ(host.send(QByteArray(256, '\0')), page);
        EXPECT_EQ(host.ask({0x20, c.address >> 8, 0x05, 0x00}), quint8(page[5]));

        // The next page sent at the bit clock's own pace: 8 bits at 5 us a half-clock are
        // far less than a byte write.
        host.send({0x50, 0x00});
        host.send(page);
        host.waitUs(500);
        EXPECT_GT(host.chip->refusedPageBytes(), 200);
        EXPECT_EQ(at(host.chip->flash(), 0), quint8(page[0]));
        EXPECT_EQ(at(host.chip->flash(), 1), 0xFF);
    }
}
