#include "SimChip.h"

#include "seams/Clock.h"

namespace {

constexpr int kCodePageBytes = 256;

int addressMask(int size)
{
    int mask = 0;
    while (mask + 1 < size)
        mask = mask << 1 | 1;
    return mask;
}

} // namespace

SimChip::SimChip(ChipModel model, Clock &clock)
    : model_(model), profile_(chipProfile(model)), clock_(clock),
      nsPerCount_(1e9L / static_cast<long double>(clock.frequency())),
      flash_(profile_.flashSize, char(0xFF)), eeprom_(profile_.eepromSize, char(0xFF)),
      pageBuffer_(profile_.pageBytes, char(0xFF)), lock_(0xFF), fuseLow_(profile_.fuses.low),
      fuseHigh_(profile_.fuses.high), userFuses_(profile_.fuses.user),
      flashByteWriteUs_(profile_.cycles.flashWriteUs)
{
    reset();
}

void SimChip::reset()
{
    enabled_ = false;
    byteIndex_ = 0;
    bitCount_ = 0;
    row_ = nullptr;
    page_ = {};
    outByte_ = nextOut_ = 0xFF;
    miso_ = previousMiso_ = true;
    pageBuffer_.fill(char(0xFF));
    // A programmed RSTDISBL makes RESET a port pin: the chip can no longer be held in reset,
    // so serial programming is out of reach from the next reset on.
    ispAllowed_ = (fuseHigh_ & profile_.fuses.resetDisableHigh) == profile_.fuses.resetDisableHigh;
}

void SimChip::setStuckCell(Memory memory, int address)
{
    stuckMemory_ = memory;
    stuckAddress_ = address;
}

void SimChip::setInstructionLog(bool on)
{
    logging_ = on;
    log_.clear();
}

void SimChip::setBitErrors(int belowHalfClockUs, int everyNthBit)
{
    errorBelowNs_ = qint64(belowHalfClockUs) * 1000;
    errorEvery_ = everyNthBit;
    errorCount_ = 0;
}

qint64 SimChip::nowNs()
{
    return qint64(static_cast<long double>(clock_.counter()) * nsPerCount_);
}

void SimChip::setDtr(bool asserted)
{
    mosi_ = !asserted;
}

void SimChip::setRts(bool asserted)
{
    const bool high = !asserted;
    if (high == sckHigh_ || noChip_ != NoChip::None)
        return;
    sckHigh_ = high;
    edgeNs_ = nowNs();
    const qint64 phase = edgeNs_ - lastEdgeNs_;
    lastEdgeNs_ = edgeNs_;
    if (high)
        lowPhaseNs_ = phase;
    if (high != reversePhase_)
        sampleEdge(phase);
    else
        shiftEdge(phase);
}

bool SimChip::cts()
{
    switch (noChip_) {
    case NoChip::CtsClear:
        return false;
    case NoChip::CtsAsserted:
        return true;
    case NoChip::None:
        break;
    }
    bool level = miso_;
    if (sckHigh_ && lowPhaseNs_ < slowOutputNs_)
        level = previousMiso_;
    return !level; // the level shifter inverts: MISO 0 asserts CTS
}

bool SimChip::bitError(qint64 phaseNs)
{
    if (errorEvery_ <= 0 || phaseNs >= errorBelowNs_)
        return false;
    return ++errorCount_ % quint64(errorEvery_) == 0;
}

// The edge that takes MOSI in: the rising one in mode 0, the falling one in the reverse phase.
void SimChip::sampleEdge(qint64 phaseNs)
{
    if (byteIndex_ == 0 && bitCount_ == 0)
        frameStartNs_ = edgeNs_;
    const bool bit = mosi_ != bitError(phaseNs);
    shiftIn_ = quint8(shiftIn_ << 1 | (bit ? 1 : 0));
    if (++bitCount_ == 8)
        byteReceived(shiftIn_);
}

// The edge that puts the next bit on MISO. In both phases it comes after the bits taken in so
// far and before the next one is sampled, so the bit it shows is the same.
void SimChip::shiftEdge(qint64 phaseNs)
{
    if (bitCount_ == 8) {
        bitCount_ = 0;
        outByte_ = nextOut_;
    }
    previousMiso_ = miso_;
    miso_ = (((outByte_ >> (7 - bitCount_)) & 1) != 0) != bitError(phaseNs);
}

const OpcodeRow *SimChip::decode() const
{
    for (int i = 0; i < profile_.instructions.rowCount; ++i) {
        const OpcodeRow &row = profile_.instructions.rows[i];
        if ((bytes_[0] & row.mask0) == row.match0 && (bytes_[1] & row.mask1) == row.match1)
            return &row;
    }
    return nullptr;
}

void SimChip::byteReceived(quint8 byte)
{
    if (page_.row)
        return pageByte(byte);
    const int last = profile_.instructions.frameLength - 1;
    bytes_[byteIndex_] = byte;
    // Outside a defined reply the four-byte chips shift back what they just received; the
    // AT89S8252 and AT89S53 leave MISO high.
    nextOut_ = profile_.instructions.echoes ? byte : 0xFF;
    if (byteIndex_ == 1 && startsPage())
        return;
    if (byteIndex_ == last - 1) {
        // Every address bit is in: the reply must be ready before the last byte starts.
        row_ = decode();
        if (row_ && !enabled_ && row_->op != ChipOp::Enable)
            row_ = nullptr;
        if (row_) {
            ++decoded_[size_t(row_->op)];
            nextOut_ = readReply(*row_);
        }
    }
    if (byteIndex_ < last) {
        ++byteIndex_;
        return;
    }
    byteIndex_ = 0;
    if (row_ && logging_)
        log_.push_back({row_->op, address(row_->addr), byte, frameStartNs_, edgeNs_});
    if (row_)
        execute(*row_);
    row_ = nullptr;
}

// The page modes are known by their first two bytes, the command and the page number.
bool SimChip::startsPage()
{
    const OpcodeRow *row = decode();
    if (!row || !enabled_ || (row->op != ChipOp::ReadCodePage && row->op != ChipOp::WriteCodePage))
        return false;
    ++decoded_[size_t(row->op)];
    page_ = {row, address(row->addr), 0, frameStartNs_};
    byteIndex_ = 0;
    if (row->op == ChipOp::ReadCodePage)
        nextOut_ = readMemory(Memory::Flash, page_.base);
    return true;
}

void SimChip::pageByte(quint8 byte)
{
    const int at = page_.base + page_.done;
    nextOut_ = profile_.instructions.echoes ? byte : 0xFF;
    if (page_.row->op == ChipOp::WriteCodePage) {
        // The datasheets give a byte write time and no page time: each byte is written on its
        // own, and one that comes while the one before it is still being written is lost.
        if (busyAt(edgeNs_))
            ++refusedPageBytes_;
        else
            writeByte(Memory::Flash, at, byte);
    }
    if (++page_.done < kCodePageBytes) {
        if (page_.row->op == ChipOp::ReadCodePage)
            nextOut_ = readMemory(Memory::Flash, at + 1);
        return;
    }
    if (logging_)
        log_.push_back({page_.row->op, page_.base, byte, page_.startNs, edgeNs_});
    page_ = {};
}

int SimChip::address(AddrField field) const
{
    const int b0 = bytes_[0], b1 = bytes_[1], b2 = bytes_[2];
    switch (field) {
    case AddrField::None:
        return 0;
    case AddrField::B0Hi5:
        return (b0 >> 3) << 8 | b1;
    case AddrField::B0Hi5A13:
        return ((b0 >> 2) & 1) << 13 | (b0 >> 3) << 8 | b1;
    case AddrField::B0Hi3:
        return ((b0 >> 3) & 7) << 8 | b1;
    case AddrField::B1:
        return b1;
    case AddrField::B1B2:
        return b1 << 8 | b2;
    case AddrField::B2:
        return b2;
    case AddrField::Word:
        return (b1 << 8 | b2) << 1 | ((b0 >> 3) & 1);
    case AddrField::WordInPage:
        return (b2 << 1 | ((b0 >> 3) & 1)) & (profile_.pageBytes - 1);
    case AddrField::B1Page:
        return b1 << 8;
    }
    return 0;
}

// The chip ignores address bits above its memory; a 12 KB memory has a hole above 12 KB.
int SimChip::memoryIndex(Memory memory, int address) const
{
    const int size = memory == Memory::Flash ? profile_.flashSize : profile_.eepromSize;
    const int index = address & addressMask(size);
    return index < size ? index : -1;
}

bool SimChip::writeLocked() const
{
    return (lock_ & profile_.lock.writeLockMask) != profile_.lock.writeLockMask;
}

bool SimChip::readLocked() const
{
    return (lock_ & profile_.lock.readLockMask) != profile_.lock.readLockMask;
}

quint8 SimChip::readMemory(Memory memory, int address) const
{
    const int index = memoryIndex(memory, address);
    // Verify is disabled by the lock bits: the chip does not drive MISO.
    if (index < 0 || readLocked())
        return 0xFF;
    if (busyAt(edgeNs_)) {
        switch (busy_.kind) {
        case Busy::Kind::Erase:
            return 0xFF;
        case Busy::Kind::ByteWrite:
            // AT89S data polling: the complement of bit 7 until the cycle ends. An AVR reads
            // 0xFF at the cell being written.
            if (profile_.cycles.pollByComplement)
                return busy_.value ^ 0x80;
            if (busy_.memory == memory && busy_.address == index)
                return 0xFF;
            break;
        case Busy::Kind::PageWrite:
            if (memory == Memory::Flash && index >= busy_.address &&
                index < busy_.address + busy_.length)
                return 0xFF;
            break;
        case Busy::Kind::Config:
            break;
        }
    }
    return quint8(memory == Memory::Flash ? flash_[index] : eeprom_[index]);
}

quint8 SimChip::readReply(const OpcodeRow &row) const
{
    const int addr = address(row.addr);
    switch (row.op) {
    case ChipOp::Enable:
        return profile_.instructions.enableReply >= 0 ? quint8(profile_.instructions.enableReply)
                                                      : nextOut_;
    case ChipOp::ReadFlash:
        return readMemory(Memory::Flash, addr);
    case ChipOp::ReadEeprom:
        return readMemory(Memory::Eeprom, addr);
    case ChipOp::ReadLock: {
        const int programmed = (~lock_ & profile_.lock.bitsMask) << profile_.lock.readShift;
        return quint8(profile_.lock.readsAsOne ? programmed : ~programmed);
    }
    case ChipOp::ReadFuseLow:
        return fuseLow_;
    case ChipOp::ReadFuseHigh:
        return fuseHigh_;
    case ChipOp::ReadUserFuses:
        return quint8(0xF0 | userFuses_);
    case ChipOp::ReadSignature: {
        const int index = addr - profile_.signature.base;
        if ((profile_.signature.needsReadAccess && readLocked()) || index < 0 ||
            index >= profile_.signature.count)
            return 0xFF;
        return profile_.signature.bytes[index];
    }
    case ChipOp::ReadCalibration:
        return profile_.calibration[addr & 3];
    default:
        return nextOut_;
    }
}

void SimChip::writeCell(Memory memory, int index, quint8 value, bool autoErase)
{
    if (index < 0 || (memory == stuckMemory_ && index == stuckAddress_))
        return;
    QByteArray &array = this->memory(memory);
    // Without an erase cycle a write can only clear bits.
    array[index] = char(autoErase ? value : quint8(array[index]) & value);
    ++changes_;
}

void SimChip::writeByte(Memory memory, int address, quint8 value)
{
    int index = memoryIndex(memory, address);
    if (writeLocked() || index < 0)
        return;
    if (++byteWrites_ == strayWrite_ && index > 0)
        --index;
    const bool flash = memory == Memory::Flash;
    writeCell(memory, index, value,
              flash ? profile_.cycles.flashAutoErase : profile_.cycles.eepromAutoErase);
    startCycle({Busy::Kind::ByteWrite, memory, index, 1, value},
               flash ? flashByteWriteUs_ : profile_.cycles.eepromWriteUs);
}

void SimChip::startCycle(Busy busy, int durationUs)
{
    busy_ = busy;
    busyUntilNs_ = edgeNs_ + qint64(durationUs) * 1000;
}

void SimChip::chipErase()
{
    flash_.fill(char(0xFF));
    if ((fuseHigh_ & profile_.fuses.eesaveHigh) == profile_.fuses.eesaveHigh)
        eeprom_.fill(char(0xFF));
    pageBuffer_.fill(char(0xFF));
    lock_ = 0xFF;
    ++changes_;
    startCycle({Busy::Kind::Erase, Memory::Flash, 0, profile_.flashSize, 0xFF},
               profile_.cycles.eraseUs);
}

void SimChip::programLock(quint8 keepMask)
{
    // Lock bits only go from unprogrammed to programmed; an erase brings them back.
    lock_ &= quint8(keepMask | ~profile_.lock.bitsMask);
    ++changes_;
    startCycle({Busy::Kind::Config, Memory::Flash, 0, 0, 0}, profile_.cycles.configWriteUs);
}

void SimChip::execute(const OpcodeRow &row)
{
    if (row.op == ChipOp::Enable) {
        enabled_ = ispAllowed_;
        return;
    }
    // Anything but a read while a cycle runs is lost, as the datasheets warn.
    if (busyAt(edgeNs_))
        return;
    const quint8 b1 = bytes_[1];
    const quint8 data = bytes_[profile_.instructions.frameLength - 1];
    const int addr = address(row.addr);
    switch (row.op) {
    case ChipOp::ChipErase:
        chipErase();
        return;
    case ChipOp::WriteFlash:
    case ChipOp::WriteEeprom:
        writeByte(row.op == ChipOp::WriteFlash ? Memory::Flash : Memory::Eeprom, addr, data);
        return;
    case ChipOp::LoadPage:
        pageBuffer_[addr] = char(data);
        return;
    case ChipOp::WritePage: {
        if (writeLocked())
            return;
        const int start = memoryIndex(Memory::Flash, (addr << 1) & ~(profile_.pageBytes - 1));
        if (start < 0)
            return;
        for (int i = 0; i < profile_.pageBytes; ++i)
            writeCell(Memory::Flash, start + i, quint8(pageBuffer_[i]),
                      profile_.cycles.flashAutoErase);
        // The page buffer empties itself after a page write.
        pageBuffer_.fill(char(0xFF));
        startCycle({Busy::Kind::PageWrite, Memory::Flash, start, profile_.pageBytes, 0xFF},
                   profile_.cycles.flashWriteUs);
        return;
    }
    case ChipOp::WriteLockTopBits:
        programLock(quint8((b1 >> 7 & 1) | (b1 >> 5 & 2) | (b1 >> 3 & 4)));
        return;
    case ChipOp::WriteLockMode:
        programLock((b1 & 3) == 0 ? 0xFF : quint8(~(1 << ((b1 & 3) - 1))));
        return;
    case ChipOp::WriteLockLowBits:
        programLock(b1 & 7);
        return;
    case ChipOp::WriteLockByte:
        programLock(data);
        return;
    case ChipOp::WriteFuseLow:
    case ChipOp::WriteFuseHigh:
        if (profile_.lock.guardsFuses && writeLocked())
            return;
        if (row.op == ChipOp::WriteFuseLow)
            fuseLow_ = data;
        else
            fuseHigh_ = quint8((data & ~profile_.fuses.fixedHighMask) |
                               (fuseHigh_ & profile_.fuses.fixedHighMask));
        ++changes_;
        startCycle({Busy::Kind::Config, Memory::Flash, 0, 0, 0}, profile_.cycles.configWriteUs);
        return;
    case ChipOp::WriteUserFuses:
        userFuses_ = b1 & 0x0F;
        ++changes_;
        startCycle({Busy::Kind::Config, Memory::Flash, 0, 0, 0}, profile_.cycles.configWriteUs);
        return;
    default:
        return; // reads were answered during the last byte
    }
}
