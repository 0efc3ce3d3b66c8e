#pragma once

#include "seams/Clock.h"
#include "seams/FtdiDevice.h"
#include "seams/SerialLines.h"

#include <QtGlobal>
#include <deque>
#include <memory>

// An FT232R with the programming cable on D2 (SCK), D4 (MOSI) and D3 (MISO), the chip behind
// it reached through its SerialLines (RTS for SCK, DTR for MOSI, CTS for MISO, as the cable's
// two inversions leave them).
//
// Pins: in Serial mode D2 and D4 follow the modem lines (an asserted line drives its pin low;
// both not asserted when the device is opened). In bit-bang mode each output follows the
// output latch, which keeps the last step written across mode changes and holds 0 when the
// device is opened; a pin that is not an output floats high on its pull-up.
//
// Timing, on the shared clock: every USB request costs `usbCallNs`; a write's steps then run
// one per step period (64 per second for each unit of the baud rate set in bit-bang mode, 16
// when it was set before), after any steps still running. A read costs a round trip (or the
// latency timer, when that is longer) and returns once the samples it asks for are taken, so
// the steps overlap it. The chip reads `pinClock()`, which tells it the time of the step that
// moved its pins.
//
// It enforces what a program must get right and counts what it got wrong: more than 128
// samples unread (an overrun: counted, and the write fails), a write outside bit-bang mode
// (fails), an SCK level that changes at a mode change (a stray edge), D3 made an output, and a
// step that moves MOSI together with SCK (the chip then sees the clock edge first).
class SimFt232r : public FtdiDevice
{
public:
    static constexpr int kSampleBuffer = 128;

    struct Counts
    {
        int usbCalls = 0;
        int writes = 0;
        qint64 steps = 0;
        int peakUnread = 0;
        int overruns = 0;
        int strayEdges = 0;
        int d3Driven = 0;
        int mosiWithEdge = 0;
        int closes = 0;      // close() called: the device given back
        int droppedOpen = 0; // destroyed without close(): the kernel's driver not given it back
    };

    // `counts`, when given, must outlive the device: a test reads it after the port is gone.
    SimFt232r(Clock &clock, qint64 usbCallNs, Counts *counts = nullptr);
    ~SimFt232r() override;

    Clock &pinClock() { return pinClock_; }
    void attach(std::unique_ptr<SerialLines> chip) { chip_ = std::move(chip); }
    SerialLines &chip() { return *chip_; }
    const Counts &counts() const { return *counts_; }
    // The nth USB request from now fails, and every one after it, as an unplugged adapter's
    // would. 0: none.
    void failAtCall(int nth) { failAt_ = nth > 0 ? counts_->usbCalls + nth : 0; }

    void setMode(Mode mode, quint8 outputs) override;
    void setModemLines(bool dtrAsserted, bool rtsAsserted) override;
    void setBaudRate(int baud) override;
    void setLatencyTimer(int ms) override;
    void purge() override;
    void write(const quint8 *data, int count) override;
    int read(quint8 *data, int count) override;
    void close() override;

private:
    // The chip's view of time: the moment of the step being applied.
    class PinClock : public Clock
    {
    public:
        explicit PinClock(Clock &clock) : clock_(clock) {}
        qint64 frequency() override { return clock_.frequency(); }
        qint64 counter() override { return now_; }
        void sleepMs(int ms) override { clock_.sleepMs(ms); }
        void at(qint64 count) { now_ = qMax(now_, count); }

    private:
        Clock &clock_;
        qint64 now_ = 0;
    };

    struct Step
    {
        qint64 at; // shared clock counts
        quint8 pins;
    };

    qint64 now();
    void passUntil(qint64 count);
    // One USB request: fails when the device is closed or told to, then takes its time.
    void usbCall(qint64 costNs);
    void runUntil(qint64 count);
    void finishSteps();
    quint8 pins();
    void movePins(quint8 before, quint8 after);
    int unread() const { return int(steps_.size() + samples_.size()); }
    qint64 countsOfNs(qint64 ns) const;

    Clock &clock_;
    PinClock pinClock_;
    std::unique_ptr<SerialLines> chip_;
    qint64 usbCallNs_;
    Counts own_;
    Counts *counts_;
    int failAt_ = 0;
    bool unplugged_ = false;
    bool closed_ = false;

    Mode mode_ = Mode::Serial;
    quint8 outputs_ = 0;
    quint8 latch_ = 0;
    bool dtrAsserted_ = false;
    bool rtsAsserted_ = false;
    qint64 stepNs_;
    qint64 latencyNs_ = 16000000; // the FT232R's default 16 ms
    qint64 lastStepAt_ = 0;
    std::deque<Step> steps_;     // written, not yet run
    std::deque<quint8> samples_; // taken, not yet read
};
