#include "session/Narration.h"

#include "link/Instructions.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "session/OperationList.h"
#include "session/Stopwatch.h"

#include <QTextStream>

namespace {

constexpr quint8 kRapida = 2;

QString byteCount(int count)
{
    return count == 1 ? str(S::ZirOneByte) : str(S::ZirBytes).arg(count);
}

} // namespace

void Narration::measureCallCost(const QString &port)
{
    constexpr int kCalls = 16;
    SerialLines *lines = link_.port();
    if (!lines)
        return;
    const qint64 start = clock_.counter();
    for (int i = 0; i < kCalls; ++i)
        lines->cts();
    const double seconds = double(clock_.counter() - start) / double(clock_.frequency());
    callCostUs_ = seconds * 1e6 / kCalls;
    err_ << str(S::ZirVerboseCallCost)
                .arg(port, QString::number(callCostUs_, 'f', 1).replace('.', ','))
         << '\n';
}

void Narration::before(const Operation &operation, int bytes) const
{
    const ProgrammingState &state = link_.state();
    const S kind = operation.kind == Operation::Kind::Write  ? S::ZirKindWrite
                   : operation.kind == Operation::Kind::Read ? S::ZirKindRead
                                                             : S::ZirKindVerify;
    const int size = operation.isByteMemory()                        ? 1
                     : operation.memory == Operation::Memory::Eeprom ? state.eepromCapacity
                                                                     : state.flashCapacity;
    err_ << str(S::ZirVerboseBefore)
                .arg(memoryName(operation.memory), byteCount(size), str(kind), byteCount(bytes),
                     Stopwatch::secondsText(estimateSeconds(operation, bytes)))
         << '\n';
}

void Narration::after(const Operation &operation, int bytes, double seconds) const
{
    err_ << str(S::ZirVerboseAfter)
                .arg(memoryName(operation.memory), byteCount(bytes),
                     Stopwatch::secondsText(seconds))
         << '\n';
}

void Narration::erasing() const
{
    // Programming-mode entry (100 + 70 ms), the erase's 500 ms and the release's 70 ms.
    constexpr double kEraseSeconds = 0.74;
    err_ << str(S::ZirErased).arg(Stopwatch::secondsText(kEraseSeconds)) << '\n';
}

// From the delays the chip prescribes and the driver calls the bits cost: four calls per
// bit, which on a USB adapter outweigh everything else.
double Narration::estimateSeconds(const Operation &operation, int bytes) const
{
    constexpr double kEntryAndReleaseMs = 100 + 70 + 70 + 70;
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    const double bitUs = 2.0 * state.timing.halfClockUs + 4.0 * callCostUs_;
    const double readUs = target.read.length * 8 * bitUs;
    double perByteUs = readUs;
    double waitsMs = kEntryAndReleaseMs;
    if (operation.isWrite() && !operation.isByteMemory()) {
        perByteUs += target.write.length * 8 * bitUs;
        // Byte by byte, each byte is read back after its write and once more in the pass
        // after the last write (Rápida reads back only a few); the ATmega8 flash's verify
        // pass is that pass.
        if (target.writeWait != WriteWait::PageBuffer && state.mode != kRapida)
            perByteUs += readUs;
        if (target.writeWait == WriteWait::WriteDelay)
            waitsMs += double(bytes) * state.timing.writeDelayMs;
        else if (target.writeWait == WriteWait::MegaEepromDelay)
            waitsMs += double(bytes) * state.timing.megaEepromWriteDelayMs;
        else if (target.writeWait == WriteWait::PageBuffer)
            waitsMs += double(bytes / (state.flashPageWords * 2) + 1) * state.timing.writeDelayMs;
    } else if (operation.isWrite()) {
        waitsMs += 2 * 50; // the fuse and lock writes' own waits
    }
    return (double(bytes) * perByteUs) / 1e6 + waitsMs / 1e3;
}
