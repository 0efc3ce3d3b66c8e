#pragma once

#include "FtdiLines.h"

#include <QtGlobal>
#include <vector>

class Clock;

// zir's quick path over an FT232R: the bits of many instructions go out as one stream of pin
// states, a transfer at a time, instead of one line call per edge. Per bit: MOSI, in a step of
// its own and only when it changes; SCK high; SCK low. A byte is never split between two
// transfers. Answers are taken from the samples when their transfer has run.
class PinStream
{
public:
    explicit PinStream(Clock *clock = nullptr) : clock_(clock) {}

    // A new port, or none; queued steps are dropped.
    void attach(FtdiLines *lines);
    bool active() const { return lines_ != nullptr; }
    // No port: the same steps and waits counted instead of done, each transfer at
    // `transferS` (a write and a read, as a one-step transfer costs) or its steps' time when
    // they take longer than the read. What an estimate before a run is made of.
    void countOnly(double transferS);
    double countedSeconds() const { return counted_; }

    // Queues the byte, MSB first; `answer`, when given, gets the bits received once the
    // transfer has run (flush() at the latest). Returns the steps it took.
    int shift(quint8 out, quint8 *answer);
    // Holds the lines as they are for at least this long after the steps queued so far: idle
    // steps as far as the transfer has room, the rest as a wait on the host after it has run.
    void wait(double seconds);
    // Bytes a chip takes one at a time, each at its eighth rising edge: no two of those edges
    // closer than `gapS`, and the last one followed by the whole gap.
    void paced(const quint8 *bytes, int count, double gapS);
    // Runs what is queued and fills in the answers.
    void flush();

    static double stepSeconds() { return FtdiLines::stepSeconds(); }

private:
    struct Answer
    {
        quint8 *into;
        int rises[8]; // the step of each bit's rising edge, MSB first
    };

    quint8 level() const;
    int stepsOf(quint8 out) const;
    void push(quint8 pins) { steps_[count_++] = pins; }

    Clock *clock_;
    FtdiLines *lines_ = nullptr;
    bool counting_ = false;
    double transferS_ = 0;
    double counted_ = 0;
    quint8 pins_ = FtdiLines::kIdle; // while counting: what the last transfer left
    quint8 steps_[FtdiLines::kMaxSteps] = {};
    int count_ = 0;
    std::vector<Answer> answers_;
};
