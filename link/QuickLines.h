#pragma once

#include "PinStream.h"

#include <QtGlobal>

class Clock;
class SerialLines;
struct Instruction;

// What one driver call on the lines costs, measured on the open port: on a USB adapter a
// line-setting call and a CTS read can differ fifty times.
struct LineCosts
{
    double lineCallS = 0; // setting DTR or RTS
    double ctsReadS = 0;
};

// zir's own way of clocking bytes over the lines; the window keeps the described one
// (Link::SpiTransfer). Per bit: MOSI, written only when it changes, in a call of its own right
// after the falling edge; the rising edge; CTS, read only when the answer is used; the falling
// edge. Each half-clock is counted from the start of the edge call before it, so that a slow
// driver call is part of the phase instead of being added to it.
//
// A read that matters waits until the port reports CTS truthfully: `settle` after the call that
// made the rising edge returned. A chip shifts the bit out on the falling edge before it or on
// that rising edge itself, so both clock phases are covered. Nothing else waits for it.
class QuickLines
{
public:
    enum class Reply { Ignored, Read };
    // No port is that late: a bit not right by then never will be. It is the slow-down
    // ladder's last rung.
    static constexpr double kLongestLagS = 0.020;
    // Only an answer with a change of level in it shows how late it comes: 00 or FF shows none.
    static bool showsLateness(quint8 answer) { return answer != 0x00 && answer != 0xFF; }

    explicit QuickLines(Clock &clock) : clock_(clock) {}

    // A new port, or none: nothing is known of its lines.
    void attach(SerialLines *lines);
    // The lines were set directly: the next bit writes MOSI whatever it was.
    void forgetMosi() { mosiKnown_ = false; }

    // Shifts `out`, MSB first; returns the bits received when `reply` is Read, else 0xFF.
    quint8 shift(quint8 out, Reply reply, int halfClockUs);
    // A read that waits, for every bit, as long as any port is late: right whatever the port's
    // lateness and the chip's clock phase, for an answer not known beforehand.
    quint8 readPatiently(quint8 out, int halfClockUs);
    // A read whose answer is known: each bit is asked again until CTS shows it. Sets `lag` to
    // how long after a rising edge's call returns CTS can be trusted, from the slowest bit that
    // changed the line (on a port that cannot be late, 0 when every bit was right at its first
    // read), or to -1 when a bit did not show right within the longest wait there is (a wrong
    // answer, or no chip).
    //
    // A port that may be late (`mayBeLate`) may be later than several bits: its CTS then
    // replays older bits, one of which may look like the one asked. The first bit then waits
    // as long as any port is late, so that CTS shows it, and each bit after it can only show
    // its own level or the one before.
    quint8 probe(quint8 out, quint8 expected, int halfClockUs, bool mayBeLate, double *lagSeconds);

    bool settleKnown() const { return settle_ >= 0; }
    double settleSeconds() const;
    // From a probe's lag: a sixteenth more, for the adapter's jitter; never less than before
    // (a read-back that fails measures again).
    void settleAtLeast(double lagSeconds);
    void forgetSettle() { settle_ = -1; }

    // Spins until the counter reaches `count`; returns the count last read.
    qint64 waitUntil(qint64 count);
    qint64 countsOf(double seconds) const;

private:
    quint8 run(quint8 out, Reply reply, int halfClockUs, const quint8 *expected, qint64 *lag,
               bool mayBeLate = false);

    Clock &clock_;
    SerialLines *lines_ = nullptr;
    bool mosiKnown_ = false;
    bool mosi_ = true; // the level MOSI was last given
    qint64 edge_ = 0;  // the counter at the start of the last SCK edge call
    qint64 settle_ = -1;
};

// The time QuickLines takes for the bytes it would be given, by the same rules, counted
// instead of done: what an estimate before a run is made of.
class QuickTime
{
public:
    QuickTime(const LineCosts &costs, int halfClockUs, double settleS)
        : costs_(costs), halfS_(halfClockUs * 1e-6), settleS_(settleS)
    {
    }

    // Over an FT232R: the instructions as the link streams them, each transfer costing what a
    // one-step transfer costs (a line call, as measured on that port).
    void overStream();

    void forgetMosi();
    void setSettle(double seconds) { settleS_ = seconds; }
    void instruction(const Instruction &instruction, int address, quint8 value, bool replyUsed);
    // `count` read instructions from `address` on, asked for `batch` at a time.
    void reads(const Instruction &read, int address, int count, int batch);
    // A page-mode write: the command, the page's bytes no faster than one per `gapS`, then
    // `gapS` once more. And a page-mode read: the command, then a page of answers.
    void pageWrite(const Instruction &command, int address, const quint8 *bytes, int count,
                   double gapS);
    void pageRead(const Instruction &command, int address, int count);
    // A wait after the bits counted so far.
    void add(double seconds);
    // The time counted so far; the count starts again from nothing.
    double take();

private:
    // One byte's time, MOSI left as the byte leaves it; nothing added.
    double byte(quint8 out, bool read);

    LineCosts costs_;
    double halfS_;
    double settleS_;
    bool mosiKnown_ = false;
    bool mosi_ = true;
    double seconds_ = 0;
    bool streaming_ = false;
    PinStream stream_;
    double streamTaken_ = 0; // the stream's count at the last take()
};
