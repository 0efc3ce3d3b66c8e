#include "SimFt232r.h"

#include "VirtualClock.h"
#include "link/FtdiLines.h"

#include <algorithm>
#include <string>

namespace {

// libftdi opens the device at 9600 baud, before bit-bang: 16 steps a second per unit.
constexpr qint64 kOpeningStepNs = 1000000000 / (16 * 9600);

} // namespace

SimFt232r::SimFt232r(Clock &clock, qint64 usbCallNs, Counts *counts)
    : clock_(clock), pinClock_(clock), usbCallNs_(usbCallNs), counts_(counts ? counts : &own_),
      stepNs_(kOpeningStepNs)
{
    pinClock_.at(now());
}

SimFt232r::~SimFt232r()
{
    if (!closed_)
        ++counts_->droppedOpen;
}

qint64 SimFt232r::countsOfNs(qint64 ns) const
{
    return qint64(static_cast<long double>(ns) * clock_.frequency() / 1e9L);
}

qint64 SimFt232r::now()
{
    if (auto *virtualClock = dynamic_cast<VirtualClock *>(&clock_))
        return virtualClock->nowNs(); // 1 count per ns
    return clock_.counter();
}

// Virtual time jumps; real time is spun through, as a blocking request would.
void SimFt232r::passUntil(qint64 count)
{
    if (auto *virtualClock = dynamic_cast<VirtualClock *>(&clock_)) {
        if (count > virtualClock->nowNs())
            virtualClock->advanceNs(count - virtualClock->nowNs());
        return;
    }
    while (clock_.counter() < count) {
    }
}

void SimFt232r::usbCall(qint64 costNs)
{
    if (closed_)
        throw PortLost("FT232R simulado: o dispositivo já foi devolvido");
    ++counts_->usbCalls;
    unplugged_ = unplugged_ || (failAt_ != 0 && counts_->usbCalls >= failAt_);
    if (unplugged_)
        throw PortLost("LIBUSB_ERROR_NO_DEVICE");
    passUntil(now() + countsOfNs(costNs));
    runUntil(now());
}

// Each step: the pins are read (and queued for the host), then driven from the step.
void SimFt232r::runUntil(qint64 count)
{
    while (!steps_.empty() && steps_.front().at <= count) {
        const Step step = steps_.front();
        steps_.pop_front();
        pinClock_.at(step.at);
        samples_.push_back(pins());
        const quint8 before = pins();
        latch_ = step.pins;
        movePins(before, pins());
        ++counts_->steps;
    }
}

void SimFt232r::finishSteps()
{
    if (steps_.empty())
        return;
    passUntil(steps_.back().at);
    runUntil(steps_.back().at);
}

quint8 SimFt232r::pins()
{
    constexpr quint8 driven = FtdiPins::kSck | FtdiPins::kMosi | FtdiPins::kMiso;
    quint8 levels = 0;
    if (mode_ == Mode::Serial) {
        levels = quint8((rtsAsserted_ ? 0 : FtdiPins::kSck) | (dtrAsserted_ ? 0 : FtdiPins::kMosi));
    } else {
        levels = quint8((latch_ & outputs_) | (driven & ~outputs_)); // inputs float high
    }
    if (!(mode_ == Mode::SyncBitBang && (outputs_ & FtdiPins::kMiso))) {
        // MISO low asserts CTS.
        levels =
            quint8(chip_ && chip_->cts() ? levels & ~FtdiPins::kMiso : levels | FtdiPins::kMiso);
    }
    return levels;
}

// The chip sees SCK before MOSI when both move in one step: a setup time it did not get.
void SimFt232r::movePins(quint8 before, quint8 after)
{
    const bool sck = ((before ^ after) & FtdiPins::kSck) != 0;
    const bool mosi = ((before ^ after) & FtdiPins::kMosi) != 0;
    if (sck && mosi)
        ++counts_->mosiWithEdge;
    if (!chip_)
        return;
    if (sck)
        chip_->setRts((after & FtdiPins::kSck) == 0);
    if (mosi)
        chip_->setDtr((after & FtdiPins::kMosi) == 0);
}

void SimFt232r::setMode(Mode mode, quint8 outputs)
{
    usbCall(usbCallNs_);
    finishSteps();
    const quint8 before = pins();
    mode_ = mode;
    outputs_ = mode == Mode::Serial ? 0 : outputs;
    if (outputs_ & FtdiPins::kMiso)
        ++counts_->d3Driven;
    const quint8 after = pins();
    if ((before ^ after) & FtdiPins::kSck)
        ++counts_->strayEdges;
    pinClock_.at(now());
    movePins(before, after);
}

void SimFt232r::setModemLines(bool dtrAsserted, bool rtsAsserted)
{
    usbCall(usbCallNs_);
    finishSteps();
    const quint8 before = pins();
    dtrAsserted_ = dtrAsserted;
    rtsAsserted_ = rtsAsserted;
    pinClock_.at(now());
    movePins(before, pins());
}

// libftdi multiplies the rate by 4 once bit-bang is on; the FT232R steps at 16 times the rate
// its divisor makes.
void SimFt232r::setBaudRate(int baud)
{
    usbCall(usbCallNs_);
    const qint64 perUnit = mode_ == Mode::SyncBitBang ? FtdiLines::kStepsPerBaud : 16;
    stepNs_ = std::max<qint64>(1, 1000000000 / (perUnit * std::max(1, baud)));
}

void SimFt232r::setLatencyTimer(int ms)
{
    usbCall(usbCallNs_);
    latencyNs_ = qint64(std::clamp(ms, 1, 255)) * 1000000;
}

void SimFt232r::purge()
{
    usbCall(usbCallNs_);
    finishSteps();
    samples_.clear();
}

void SimFt232r::write(const quint8 *data, int count)
{
    usbCall(usbCallNs_);
    if (mode_ != Mode::SyncBitBang)
        throw PortLost("FT232R simulado: escrita fora do modo bit-bang");
    if (unread() + count > kSampleBuffer) {
        ++counts_->overruns;
        throw PortLost("FT232R simulado: " + std::to_string(unread() + count) +
                       " amostras por ler, o buffer tem " + std::to_string(kSampleBuffer));
    }
    ++counts_->writes;
    const qint64 step = countsOfNs(stepNs_);
    qint64 at = std::max(now(), lastStepAt_ + step);
    for (int i = 0; i < count; ++i, at += step)
        steps_.push_back({at, data[i]});
    lastStepAt_ = steps_.back().at;
    counts_->peakUnread = std::max(counts_->peakUnread, unread());
}

int SimFt232r::read(quint8 *data, int count)
{
    const qint64 start = now();
    usbCall(0);
    const int want = std::min(count, unread());
    qint64 ready = start + countsOfNs(std::max(usbCallNs_, latencyNs_));
    const int missing = want - int(samples_.size());
    if (missing > 0)
        ready = std::max(ready, steps_[size_t(missing - 1)].at);
    passUntil(ready);
    runUntil(now());
    for (int i = 0; i < want; ++i) {
        data[i] = samples_.front();
        samples_.pop_front();
    }
    return want;
}

void SimFt232r::close()
{
    if (closed_)
        return;
    if (!unplugged_)
        finishSteps();
    closed_ = true;
    ++counts_->closes;
}
