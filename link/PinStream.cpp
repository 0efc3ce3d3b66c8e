#include "PinStream.h"

#include "Delay.h"

#include <cmath>

namespace {

// The sample offset, in one place: a step's sample shows the pins before it drives them, so
// the pins as step i left them (SCK high, MISO as the chip shows it there) are in sample i + 1.
bool misoAfter(const quint8 *samples, int step)
{
    return (samples[step + 1] & FtdiPins::kMiso) != 0;
}

} // namespace

void PinStream::attach(FtdiLines *lines)
{
    lines_ = lines;
    counting_ = false;
    count_ = 0;
    answers_.clear();
}

void PinStream::countOnly(double transferS)
{
    attach(nullptr);
    counting_ = true;
    transferS_ = transferS;
    counted_ = 0;
    pins_ = FtdiLines::kIdle;
}

quint8 PinStream::level() const
{
    return count_ > 0 ? steps_[count_ - 1] : lines_ ? lines_->pins() : pins_;
}

// Two a bit, one more for each MOSI change, and one to bring SCK low first if it is high.
int PinStream::stepsOf(quint8 out) const
{
    const quint8 pins = level();
    int steps = (pins & FtdiPins::kSck) ? 17 : 16;
    bool mosi = (pins & FtdiPins::kMosi) != 0;
    for (int bit = 7; bit >= 0; --bit) {
        const bool one = ((out >> bit) & 1) != 0;
        steps += one != mosi ? 1 : 0;
        mosi = one;
    }
    return steps;
}

int PinStream::shift(quint8 out, quint8 *answer)
{
    if (!lines_ && !counting_) {
        if (answer)
            *answer = 0xFF;
        return 0;
    }
    if (count_ + stepsOf(out) > FtdiLines::kMaxSteps)
        flush();
    const int start = count_;
    Answer pending{answer, {}};
    quint8 pins = level();
    if (pins & FtdiPins::kSck) {
        pins = quint8(pins & ~FtdiPins::kSck);
        push(pins);
    }
    for (int bit = 7; bit >= 0; --bit) {
        const quint8 mosi = (out >> bit) & 1 ? FtdiPins::kMosi : 0;
        // MOSI moves while SCK is low and stays, never in the step of a clock edge.
        if ((pins & FtdiPins::kMosi) != mosi) {
            pins = quint8((pins & ~FtdiPins::kMosi) | mosi);
            push(pins);
        }
        pending.rises[7 - bit] = count_;
        push(quint8(pins | FtdiPins::kSck));
        push(pins);
    }
    if (answer)
        answers_.push_back(pending);
    return count_ - start;
}

void PinStream::wait(double seconds)
{
    if ((!lines_ && !counting_) || seconds <= 0)
        return;
    const int steps = int(std::ceil(seconds / stepSeconds() - 1e-9));
    // With nothing queued a transfer of idle steps costs more than the wait itself.
    const int idle = count_ == 0 ? 0 : qMin(steps, FtdiLines::kMaxSteps - count_);
    const quint8 pins = level();
    for (int i = 0; i < idle; ++i)
        push(pins);
    if (idle == steps)
        return;
    flush();
    if (counting_)
        counted_ += (steps - idle) * stepSeconds();
    else
        DelayMicroseconds(*clock_, (steps - idle) * stepSeconds() * 1e6);
}

void PinStream::paced(const quint8 *bytes, int count, double gapS)
{
    // The next byte comes at least 16 steps after its start to its eighth rising edge: those
    // steps count towards the gap, the idle between the bytes makes up the rest.
    for (int i = 0; i < count; ++i) {
        shift(bytes[i], nullptr);
        wait(i + 1 < count ? gapS - 16 * stepSeconds() : gapS);
    }
}

void PinStream::flush()
{
    if (counting_ && count_ > 0) {
        // The steps run while the read is on its way back.
        counted_ += qMax(transferS_, transferS_ / 2 + count_ * stepSeconds());
        pins_ = steps_[count_ - 1];
        count_ = 0;
        answers_.clear();
        return;
    }
    if (!lines_ || count_ == 0)
        return;
    // Taken out first: a transfer that throws leaves nothing queued to point at dead answers.
    const int count = count_;
    std::vector<Answer> answers;
    answers.swap(answers_);
    count_ = 0;
    quint8 samples[FtdiLines::kMaxSteps];
    lines_->transfer(steps_, samples, count);
    for (const Answer &answer : answers) {
        quint8 value = 0;
        for (int rise : answer.rises)
            value = quint8(value << 1 | (misoAfter(samples, rise) ? 1 : 0));
        *answer.into = value;
    }
}
