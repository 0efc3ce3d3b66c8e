#include "session/Narration.h"

#include "link/FtdiLines.h"
#include "link/Instructions.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "link/SerialPortLines.h"
#include "ops/RunEstimate.h"
#include "resources/StringTable.h"
#include "session/OperationList.h"
#include "session/Stopwatch.h"

#include <QTextStream>

namespace {

QString byteCount(int count)
{
    return count == 1 ? str(S::ZirOneByte) : str(S::ZirBytes).arg(count);
}

// One decimal, with the comma.
QString decimal(double value)
{
    return QString::number(value, 'f', 1).replace('.', ',');
}

QString microseconds(double seconds)
{
    return decimal(seconds * 1e6);
}

} // namespace

void Narration::measureCallCost(const QString &port)
{
    constexpr int kCalls = 16;
    SerialLines *lines = link_.port();
    if (!lines)
        return;
    // MOSI alone changes nothing for the chip while SCK stays low; it ends idle, high.
    qint64 start = clock_.counter();
    for (int i = 0; i < kCalls; ++i)
        lines->setDtr(i % 2 == 0);
    const qint64 between = clock_.counter();
    for (int i = 0; i < kCalls; ++i)
        lines->cts();
    const qint64 end = clock_.counter();
    const double perCall = 1.0 / double(clock_.frequency()) / kCalls;
    costs_.lineCallS = double(between - start) * perCall;
    costs_.ctsReadS = double(end - between) * perCall;
    // Each of those calls was a transfer of one step: what any transfer costs at the least.
    if (dynamic_cast<FtdiLines *>(lines)) {
        const double stepsPerSecond = 1.0 / FtdiLines::stepSeconds();
        err_ << str(S::ZirVerboseFt232r)
                    .arg(port, QString::number(qRound(stepsPerSecond)),
                         decimal(stepsPerSecond / 2000.0))
                    .arg(FtdiLines::kMaxSteps)
                    .arg(microseconds(costs_.ctsReadS))
             << '\n';
        return;
    }
    const QString driver = SerialPortLines::driverName(port);
    err_ << str(S::ZirVerboseCallCost)
                .arg(port, driver.isEmpty() ? QStringLiteral("-") : driver,
                     microseconds(costs_.lineCallS), microseconds(costs_.ctsReadS))
         << '\n';
}

QString settleText(const Link &link)
{
    if (link.streaming())
        return str(S::ZirVerboseFt232rMiso);
    const QuickLines &lines = link.quickLines();
    if (lines.settleKnown())
        return str(S::ZirVerboseSettle).arg(microseconds(lines.settleSeconds()));
    return link.readsPatiently()
               ? str(S::ZirVerboseSettlePatient).arg(QuickLines::kLongestLagS * 1000)
               : str(S::ZirVerboseSettleUnknown);
}

void Narration::before(const Operation &operation, int bytes, const vetorbyte *image,
                       const PlacedBytes &placed) const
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
                     Stopwatch::secondsText(estimateSeconds(operation, bytes, image, placed)))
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
    err_ << str(S::ZirErased).arg(Stopwatch::secondsText(RunEstimate(link_, costs_).erase()))
         << '\n';
}

void Narration::erased(double seconds) const
{
    err_ << str(S::ZirErasedIn).arg(Stopwatch::secondsText(seconds)) << '\n';
}

double Narration::estimateSeconds(const Operation &operation, int bytes, const vetorbyte *image,
                                  const PlacedBytes &placed) const
{
    RunEstimate estimate(link_, costs_);
    if (operation.isByteMemory())
        return estimate.bits(operation.isWrite());
    if (!operation.isWrite())
        return estimate.read(bytes, image);
    return estimate.program(image ? *image : vetorbyte(size_t(bytes), 0xFF), placed);
}
