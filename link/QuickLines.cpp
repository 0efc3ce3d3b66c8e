#include "QuickLines.h"

#include "Instructions.h"
#include "seams/Clock.h"
#include "seams/SerialLines.h"

#include <algorithm>
#include <limits>

void QuickLines::attach(SerialLines *lines)
{
    lines_ = lines;
    mosiKnown_ = false;
    settle_ = -1;
}

qint64 QuickLines::countsOf(double seconds) const
{
    return qint64(seconds * double(clock_.frequency()) + 0.5);
}

double QuickLines::settleSeconds() const
{
    return settle_ < 0 ? 0.0 : double(settle_) / double(clock_.frequency());
}

void QuickLines::settleAtLeast(double lagSeconds)
{
    const qint64 lag = countsOf(lagSeconds);
    settle_ = std::max(settle_, lag + lag / 16);
}

qint64 QuickLines::waitUntil(qint64 count)
{
    qint64 now = clock_.counter();
    while (now < count)
        now = clock_.counter();
    return now;
}

quint8 QuickLines::shift(quint8 out, Reply reply, int halfClockUs)
{
    return run(out, reply, halfClockUs, nullptr, nullptr);
}

quint8 QuickLines::readPatiently(quint8 out, int halfClockUs)
{
    const qint64 known = settle_;
    settle_ = countsOf(kLongestLagS);
    const quint8 received = run(out, Reply::Read, halfClockUs, nullptr, nullptr);
    settle_ = known;
    return received;
}

quint8 QuickLines::probe(quint8 out, quint8 expected, int halfClockUs, bool mayBeLate,
                         double *lagSeconds)
{
    qint64 lag = 0;
    const quint8 received = run(out, Reply::Read, halfClockUs, &expected, &lag, mayBeLate);
    *lagSeconds =
        lag < 0 || !showsLateness(expected) ? -1.0 : double(lag) / double(clock_.frequency());
    return received;
}

quint8 QuickLines::run(quint8 out, Reply reply, int halfClockUs, const quint8 *expected,
                       qint64 *lag, bool mayBeLate)
{
    if (!lines_)
        return 0xFF;
    const bool read = reply == Reply::Read;
    const qint64 half = countsOf(halfClockUs * 1e-6);
    const qint64 longest = countsOf(kLongestLagS);
    quint8 received = 0;
    // For a probe, each bit from the start of the falling edge before it: the latest a bit that
    // changed was seen right, and the quickest the rising edge came back. A bit whose calls were
    // held up comes back late and so looks less late than the port is; the quickest return
    // takes that out.
    qint64 slowestSeen = -1;
    qint64 quickestRise = std::numeric_limits<qint64>::max();
    for (int bit = 7; bit >= 0; --bit) {
        const bool one = ((out >> bit) & 1) != 0;
        if (!mosiKnown_ || one != mosi_) {
            lines_->setDtr(!one); // inverted: asserted DTR puts a 0 on MOSI
            mosi_ = one;
            mosiKnown_ = true;
        }
        const qint64 fell = edge_;
        const qint64 rise = waitUntil(edge_ + half);
        lines_->setRts(false); // SCK high
        edge_ = rise;
        if (!read) {
            edge_ = waitUntil(rise + half);
            lines_->setRts(true); // SCK low
            continue;
        }
        // Counted from the rising edge's return: a call held up on its way out (a busy machine,
        // another port's thread) then only makes the read later, never too early.
        const qint64 wait = expected ? (mayBeLate && bit == 7 ? longest : 0) : settle_;
        const qint64 risen = expected || wait > 0 ? clock_.counter() : rise;
        waitUntil(std::max(rise + half, risen + wait));
        bool level = lines_->cts();
        if (expected && *lag >= 0) {
            qint64 seen = clock_.counter();
            const bool want = ((*expected >> bit) & 1) != 0;
            const bool changed = bit < 7 && want != (((*expected >> (bit + 1)) & 1) != 0);
            bool first = true;
            // Asserted CTS reads as 0. Only a read asked after the longest wait is final: one
            // asked before it and held up on its way back may still show a bit from before.
            while (level == want) {
                first = false;
                const qint64 asked = clock_.counter();
                level = lines_->cts();
                seen = clock_.counter();
                if (level == want && asked - risen > longest) {
                    *lag = -1;
                    break;
                }
            }
            quickestRise = std::min(quickestRise, risen - fell);
            // Where the port may be late, a bit right at its first read counts too: that read
            // may have come late itself (the thread held up), and the port is only known to be
            // no later than when the bit was seen.
            if (*lag >= 0 && changed && (!first || mayBeLate))
                slowestSeen = std::max(slowestSeen, seen - fell);
        }
        received = quint8(received << 1 | (level ? 0 : 1));
        edge_ = clock_.counter();
        lines_->setRts(true); // SCK low
    }
    if (expected && *lag >= 0 && slowestSeen >= 0)
        *lag = std::max<qint64>(0, slowestSeen - quickestRise);
    return read ? received : 0xFF;
}

double QuickTime::byte(quint8 out, bool read)
{
    const double line = costs_.lineCallS;
    double total = 0;
    for (int bit = 7; bit >= 0; --bit) {
        const bool one = ((out >> bit) & 1) != 0;
        const double mosiCall = !mosiKnown_ || one != mosi_ ? line : 0.0;
        mosi_ = one;
        mosiKnown_ = true;
        // From the start of the falling edge to the start of the rising one, then to the next
        // falling edge; the settle counts from the rising edge's return.
        const double low = std::max(halfS_, line + mosiCall);
        double high = std::max(halfS_, line);
        if (read)
            high = std::max(high, line + settleS_) + costs_.ctsReadS;
        total += low + high;
    }
    return total;
}

void QuickTime::overStream()
{
    streaming_ = true;
    stream_.countOnly(costs_.lineCallS);
}

void QuickTime::forgetMosi()
{
    mosiKnown_ = false;
    // The lines set to idle directly: whatever the stream held has run.
    stream_.flush();
}

void QuickTime::instruction(const Instruction &instruction, int address, quint8 value,
                            bool replyUsed)
{
    for (int i = 0; i < instruction.length; ++i) {
        const quint8 out = encodeByte(instruction.bytes[i], address, value);
        if (streaming_)
            stream_.shift(out, nullptr);
        else
            seconds_ += byte(out, replyUsed && i == instruction.length - 1);
    }
    if (streaming_ && replyUsed)
        stream_.flush();
}

void QuickTime::reads(const Instruction &read, int address, int count, int batch)
{
    for (int i = 0; i < count; ++i) {
        const bool lastOfBatch = (i + 1) % batch == 0 || i + 1 == count;
        instruction(read, address + i, 0, !streaming_ || lastOfBatch);
    }
}

void QuickTime::pageWrite(const Instruction &command, int address, const quint8 *bytes, int count,
                          double gapS)
{
    instruction(command, address, 0, false);
    if (streaming_) {
        stream_.paced(bytes, count, gapS); // as the link paces them
        return;
    }
    for (int i = 0; i < count; ++i)
        seconds_ += std::max(gapS, byte(bytes[i], false));
    seconds_ += gapS;
}

void QuickTime::pageRead(const Instruction &command, int address, int count)
{
    instruction(command, address, 0, false);
    for (int i = 0; i < count; ++i) {
        if (streaming_)
            stream_.shift(0x00, nullptr);
        else
            seconds_ += byte(0x00, true);
    }
    if (streaming_)
        stream_.flush();
}

void QuickTime::add(double seconds)
{
    if (streaming_)
        stream_.wait(seconds);
    else
        seconds_ += seconds;
}

double QuickTime::take()
{
    stream_.flush();
    const double total = seconds_ + stream_.countedSeconds() - streamTaken_;
    seconds_ = 0;
    streamTaken_ = stream_.countedSeconds();
    return total;
}
