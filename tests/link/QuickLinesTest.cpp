#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "sim/VirtualClock.h"
#include "tests/support/DeviceBench.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

// zir's quick way over the lines, as the driver calls show it.
namespace {

using Op = RecordingLines::Op;

// The bytes the calls clock out: MOSI as it stands at each rising SCK edge (RTS cleared).
QByteArray bytesClocked(const std::vector<RecordingLines::Call> &calls)
{
    QByteArray out;
    bool dtr = false;
    int bits = 0;
    quint8 current = 0;
    for (const RecordingLines::Call &call : calls) {
        if (call.op == Op::Dtr)
            dtr = call.level;
        if (call.op != Op::Rts || call.level)
            continue;
        current = quint8(current << 1 | (dtr ? 0 : 1));
        if (++bits % 8 == 0)
            out.append(char(current));
    }
    return out;
}

struct QuickBench : DeviceBench
{
    explicit QuickBench(int targetCode) : DeviceBench(targetCode) { link.setQuick(true); }
};

} // namespace

// The answer to a write instruction, and to a read's address bytes, is never looked at: not
// one CTS read for them. A read reads CTS for its last byte only, eight times.
TEST(QuickLines, readsCtsOnlyForTheBitsWhoseAnswerIsUsed)
{
    QuickBench b(3);
    const auto &calls = b.lines->calls;
    b.link.EnterProgrammingMode();
    b.link.WriteTargetByte(0x0FFF, 0x5A);
    const size_t readFrom = calls.size();
    b.lines->ctsAnswer = ctsReplying(bytesOf({0xA5}));
    EXPECT_EQ(b.link.ReadTargetByte(0x0FFF), 0xA5);

    EXPECT_EQ(hexBytes(bytesClocked(calls)), QStringLiteral("AC 53 00 00 40 0F FF 5A 20 0F FF 00"));
    int rises = 0;
    int reads = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == Op::Rts && !calls[i].level)
            ++rises;
        if (calls[i].op != Op::Cts)
            continue;
        ++reads;
        // Only in the read's last byte: after the 24 rising edges before it.
        EXPECT_GE(i, readFrom);
        EXPECT_GT(rises, 64 + 24);
    }
    EXPECT_EQ(reads, 8);
}

// MOSI is written only when it changes, in a call of its own while SCK is low, so that a chip
// sampling on either edge finds it steady.
TEST(QuickLines, writesMosiOnlyWhenItChangesAndNeverWhileSckIsHigh)
{
    QuickBench b(3);
    b.link.EnterProgrammingMode();
    b.link.WriteTargetByte(0x0123, 0xF0);
    b.link.ReadTargetByte(0x0123);
    const std::vector<RecordingLines::Call> &calls = b.lines->calls;
    ASSERT_EQ(hexBytes(bytesClocked(calls)), QStringLiteral("AC 53 00 00 40 01 23 F0 20 01 23 00"));

    // After the idle levels of the entry (DTR cleared, RTS set) and the first bit's MOSI.
    bool sckHigh = false;
    bool dtr = calls[2].level;
    for (size_t i = 3; i < calls.size(); ++i) {
        if (calls[i].op == Op::Rts)
            sckHigh = !calls[i].level;
        if (calls[i].op != Op::Dtr)
            continue;
        EXPECT_FALSE(sckHigh) << "MOSI written while SCK is high, call " << i;
        EXPECT_NE(calls[i].level, dtr) << "MOSI written unchanged, call " << i;
        dtr = calls[i].level;
    }
}

// What the lines were left at is no longer taken for known where someone else may have set
// them: the first bit after the entry's idle levels, after the lines were released and on a
// port opened anew writes MOSI even when it already has that level.
TEST(QuickLines, writesMosiOnTheFirstBitAfterEntryReleaseOrANewPort)
{
    const Instruction allOnes = {1, {{Field::Const, 0xFF}}};
    const struct
    {
        const char *after;
        std::function<void(Link &)> run; // ends with a byte whose first bit is a 1
        int idleCalls;                   // the lines set idle before that byte
        bool newPort;
    } cases[] = {
        // Programming Enable starts with a 1.
        {"entry", [](Link &link) { link.EnterProgrammingMode(); }, 2, false},
        {"release",
         [&](Link &link) {
             link.ReleaseLines();
             link.sendInstruction(allOnes, 0, 0, false);
         },
         2, false},
        {"a new port",
         [&](Link &link) {
             link.OpenSerialPort(QStringLiteral("rec"));
             link.sendInstruction(allOnes, 0, 0, false);
         },
         0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.after);
        QuickBench b(3);
        // MOSI high after it, as the idle level leaves it too.
        b.link.sendInstruction(allOnes, 0, 0, false);
        const size_t first = (c.newPort ? 0 : b.lines->calls.size()) + size_t(c.idleCalls);
        c.run(b.link);
        const std::vector<RecordingLines::Call> &calls = b.lines->calls;
        ASSERT_LT(first, calls.size());
        EXPECT_EQ(calls[first].op, Op::Dtr);
        EXPECT_FALSE(calls[first].level);
    }
}

namespace {

// A chip answering `answer` in mode 0 behind an adapter whose CTS is `lag` late: every line
// call takes `call`, the line changing as it ends, and the rising edges whose number (from 0)
// is in `heldRises` come back `held` later, as a thread the system set aside.
class HeldUpLines : public SerialLines
{
public:
    HeldUpLines(VirtualClock &clock, quint8 answer, qint64 lagNs, qint64 callNs, qint64 heldNs,
                std::vector<int> heldRises)
        : clock_(clock), answer_(answer), lag_(lagNs), call_(callNs), held_(heldNs),
          heldRises_(std::move(heldRises))
    {
        // The first bit is out before the first edge.
        misoAt_.push_back({clock_.nowNs(), (answer_ & 0x80) != 0});
    }
    void setDtr(bool) override { clock_.advanceNs(call_); }
    void setRts(bool asserted) override
    {
        clock_.advanceNs(call_);
        if (asserted) { // SCK low: the next bit goes out
            if (bit_ < 8)
                misoAt_.push_back({clock_.nowNs(), ((answer_ >> (7 - bit_)) & 1) != 0});
            ++bit_;
            return;
        }
        if (std::find(heldRises_.begin(), heldRises_.end(), rises_++) != heldRises_.end())
            clock_.advanceNs(held_);
    }
    bool cts() override
    {
        clock_.advanceNs(1000);
        const qint64 shown = clock_.nowNs() - lag_;
        bool miso = true;
        for (const auto &change : misoAt_)
            if (change.first <= shown)
                miso = change.second;
        return !miso; // asserted CTS reads as 0
    }

private:
    VirtualClock &clock_;
    quint8 answer_;
    qint64 lag_, call_, held_;
    std::vector<int> heldRises_;
    std::vector<std::pair<qint64, bool>> misoAt_;
    int bit_ = 1;
    int rises_ = 0;
};

} // namespace

// A probe whose rising edges of the bits that change all came back late (the thread set
// aside after the line had changed) still finds how late the port is: each bit counts from
// its falling edge, less the quickest any rising edge came back.
TEST(QuickLines, aProbeHeldUpAfterItsEdgesStillMeasuresTheWholeLag)
{
    constexpr qint64 ms = 1000000;
    VirtualClock clock;
    // 0x55: every bit after the first changes the line; rising edges 1 to 7 are held up.
    HeldUpLines lines(clock, 0x55, 2 * ms, 1 * ms, 3 * ms, {1, 2, 3, 4, 5, 6, 7});
    QuickLines quick(clock);
    quick.attach(&lines);
    double lag = -1;
    EXPECT_EQ(quick.probe(0x00, 0x55, 5, true, &lag), 0x55);
    // The lag less the rising edge's own call: what a read after an unheld edge must wait.
    EXPECT_GE(lag, 0.001);
}
