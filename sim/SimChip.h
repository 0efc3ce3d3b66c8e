#pragma once

#include "ChipProfile.h"
#include "seams/SerialLines.h"

#include <QByteArray>
#include <array>
#include <vector>

class Clock;

// A chip on the far end of the programming cable: an SPI mode-0 slave on the three lines,
// seen through the inverting level shifter (asserted DTR = MOSI 0, asserted RTS = SCK low,
// asserted CTS = MISO 0). It samples MOSI on the rising SCK edge and changes MISO on the
// falling one (or the other way round, in the reverse phase), decodes each instruction from
// its own table and runs write and erase cycles that take time on the shared clock. It reads
// the clock only at SCK edges, so it measures the clock phases the host really produced.
class SimChip : public SerialLines
{
public:
    enum class Memory { Flash, Eeprom };
    enum class NoChip { None, CtsClear, CtsAsserted };

    SimChip(ChipModel model, Clock &clock);

    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;

    ChipModel model() const { return model_; }
    const ChipProfile &profile() const { return profile_; }

    // Inspection and seeding. A write shows here at once, even while its cycle still runs.
    QByteArray &flash() { return flash_; }
    const QByteArray &flash() const { return flash_; }
    QByteArray &eeprom() { return eeprom_; }
    const QByteArray &eeprom() const { return eeprom_; }
    QByteArray &memory(Memory memory) { return memory == Memory::Flash ? flash_ : eeprom_; }
    quint8 lockBits() const { return lock_; }
    void setLockBits(quint8 value) { lock_ = value; }
    quint8 fuseLow() const { return fuseLow_; }
    void setFuseLow(quint8 value) { fuseLow_ = value; }
    quint8 fuseHigh() const { return fuseHigh_; }
    void setFuseHigh(quint8 value) { fuseHigh_ = value; }
    quint8 userFuses() const { return userFuses_; }
    void setUserFuses(quint8 value) { userFuses_ = value; }

    bool programmingEnabled() const { return enabled_; }
    // True while a write or erase cycle runs (reads the clock).
    bool busy() { return nowNs() < busyUntilNs_; }
    // Bumped by every change the chip makes to its memories, lock or fuse bytes.
    quint64 changeCount() const { return changes_; }
    // How many instructions of this kind the chip decoded in programming mode (Programming
    // Enable also before).
    int decoded(ChipOp op) const { return decoded_[size_t(op)]; }

    // One instruction the chip took in: the address as the chip reads it (a byte address for
    // reads and byte writes, the byte within the page for a page-buffer load, the word address
    // for a page write), the last byte (the value of a write), and the times of its first and
    // last clock edges.
    struct Decoded
    {
        ChipOp op;
        int address;
        quint8 lastByte;
        qint64 startNs;
        qint64 endNs;
    };
    // A chip keeps no such record; a test that needs the order of the instructions asks for
    // one. Turning it on starts an empty log.
    void setInstructionLog(bool on);
    const std::vector<Decoded> &instructionLog() const { return log_; }

    // A pulse on RESET: out of programming mode, a partial instruction dropped, the page
    // buffer cleared. Fuses written since take effect here.
    void reset();

    // Faults.
    void setNoChip(NoChip noChip) { noChip_ = noChip; }
    // The output stage needs this long of SCK low before a new MISO bit can be read: with a
    // shorter half-clock the host reads the previous bit. 0 turns it off.
    void setSlowOutput(int minHalfClockUs) { slowOutputNs_ = qint64(minHalfClockUs) * 1000; }
    // The cell keeps its value through every write (an erase still clears it).
    void setStuckCell(Memory memory, int address);
    // With an SCK phase shorter than the given half-clock, every Nth such bit, received or
    // sent, flips. 0 turns it off.
    void setBitErrors(int belowHalfClockUs, int everyNthBit);
    // The nth byte write (counted from 1) lands one address lower, as a write whose address
    // a noisy cable hit does: it changes a byte that was already written and read back. 0
    // turns it off.
    void setStrayWrite(int nth)
    {
        strayWrite_ = nth;
        byteWrites_ = 0;
    }
    // The page buffer holds this byte everywhere, as left by loads that no page write took:
    // the cable cannot pulse RESET, which is what would empty it.
    void fillPageBuffer(quint8 value) { pageBuffer_.fill(char(value)); }

    // Variants.
    // Samples MOSI on the falling SCK edge and changes MISO after the rising one.
    void setReversePhase(bool on) { reversePhase_ = on; }
    // The flash byte write cycle, instead of the datasheet's; a page-mode byte that comes
    // while the one before it is still being written is refused.
    void setFlashByteWriteUs(int us) { flashByteWriteUs_ = us; }
    // Page-mode bytes refused so far because they came too fast.
    int refusedPageBytes() const { return refusedPageBytes_; }

private:
    struct Busy
    {
        enum class Kind { ByteWrite, PageWrite, Erase, Config } kind;
        Memory memory;
        int address;
        int length;
        quint8 value;
    };

    qint64 nowNs();
    bool busyAt(qint64 ns) const { return ns < busyUntilNs_; }
    bool bitError(qint64 phaseNs);
    void sampleEdge(qint64 phaseNs);
    void shiftEdge(qint64 phaseNs);
    void byteReceived(quint8 byte);
    bool startsPage();
    void pageByte(quint8 byte);
    void writeByte(Memory memory, int address, quint8 value);
    const OpcodeRow *decode() const;
    int address(AddrField field) const;
    int memoryIndex(Memory memory, int address) const;
    bool writeLocked() const;
    bool readLocked() const;
    quint8 readReply(const OpcodeRow &row) const;
    quint8 readMemory(Memory memory, int address) const;
    void execute(const OpcodeRow &row);
    void writeCell(Memory memory, int index, quint8 value, bool autoErase);
    void startCycle(Busy busy, int durationUs);
    void chipErase();
    void programLock(quint8 keepMask);

    ChipModel model_;
    const ChipProfile &profile_;
    Clock &clock_;
    long double nsPerCount_;

    QByteArray flash_, eeprom_, pageBuffer_;
    quint8 lock_, fuseLow_, fuseHigh_, userFuses_;
    quint64 changes_ = 0;
    std::array<int, size_t(ChipOp::Count_)> decoded_{};
    bool logging_ = false;
    std::vector<Decoded> log_;

    // Line side.
    bool mosi_ = true;
    bool sckHigh_ = false;
    bool miso_ = true;
    bool previousMiso_ = true;
    qint64 lastEdgeNs_ = 0;
    qint64 lowPhaseNs_ = 0;
    qint64 frameStartNs_ = 0;

    // Shift registers and the instruction frame.
    quint8 shiftIn_ = 0;
    int bitCount_ = 0;
    quint8 outByte_ = 0xFF;
    quint8 nextOut_ = 0xFF;
    quint8 bytes_[4] = {};
    int byteIndex_ = 0;
    const OpcodeRow *row_ = nullptr;
    // A page-mode instruction in progress: every byte is data until 256 have been shifted.
    struct Page
    {
        const OpcodeRow *row = nullptr;
        int base = 0;
        int done = 0;
        qint64 startNs = 0;
    } page_;

    bool enabled_ = false;
    bool ispAllowed_ = true;
    qint64 busyUntilNs_ = 0;
    Busy busy_{Busy::Kind::Config, Memory::Flash, 0, 0, 0};
    qint64 edgeNs_ = 0; // time of the SCK edge being handled

    NoChip noChip_ = NoChip::None;
    qint64 slowOutputNs_ = 0;
    Memory stuckMemory_ = Memory::Flash;
    int stuckAddress_ = -1;
    qint64 errorBelowNs_ = 0;
    int errorEvery_ = 0;
    quint64 errorCount_ = 0;
    bool reversePhase_ = false;
    int flashByteWriteUs_;
    int refusedPageBytes_ = 0;
    int strayWrite_ = 0;
    int byteWrites_ = 0;
};
