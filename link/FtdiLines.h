#pragma once

#include "seams/FtdiDevice.h"
#include "seams/SerialLines.h"

#include <memory>

class Clock;

// The cable's three lines through an FT232R in synchronous bit-bang mode. Each pin state
// written is one step; for every step the FT232R first reads the pins, then drives the new
// state, and queues what it read for the host. So samples[i] shows the pins as step i - 1 left
// them (samples[0]: as the transfer before left them).
class FtdiLines : public SerialLines
{
public:
    // The FT232R queues at most this many samples for the host: a transfer never has more
    // steps, and every sample is read back before the next transfer is written.
    static constexpr int kMaxSteps = 128;
    // libftdi multiplies the rate given in bit-bang mode by 4 before it sets the divisor, and
    // FTDI's bit-bang note has the chip step at 16 times that divisor's rate: 64 steps a
    // second per unit given. Published measurements disagree, some lower: taking the highest
    // factor keeps SCK within its limit whichever is right (a lower one only runs slower).
    static constexpr int kStepsPerBaud = 64;
    // Just under 100 000 steps a second: one step per SCK phase keeps SCK under 50 kHz, the
    // fastest the MAX232 and every chip on the list accept.
    static constexpr int kBaud = 1562;
    // The idle pins: SCK low, MOSI high.
    static constexpr quint8 kIdle = FtdiPins::kMosi;

    explicit FtdiLines(std::unique_ptr<FtdiDevice> device);
    // Leaves bit-bang mode without a clock edge and gives the device back, whatever happened.
    ~FtdiLines() override;

    // Latency timer at its minimum, idle pins, then bit-bang with D2 and D4 as outputs.
    void enter();

    // One step each, for callers that set the lines one at a time.
    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;

    // Writes the steps (at most kMaxSteps) and reads back one sample for each.
    void transfer(const quint8 *steps, quint8 *samples, int count);
    // The pin state the last step left.
    quint8 pins() const { return pins_; }
    static double stepSeconds() { return 1.0 / (double(kStepsPerBaud) * kBaud); }

private:
    quint8 step(quint8 pins);

    std::unique_ptr<FtdiDevice> device_;
    bool bitBang_ = false;
    quint8 pins_ = kIdle;
};

// Takes the opened device, puts the lines in their idle state (SCK low, MOSI high) and enters
// bit-bang without a stray clock edge; the device is given back when the lines are destroyed,
// whatever ended the session.
std::unique_ptr<SerialLines> openFtdiLines(std::unique_ptr<FtdiDevice> device, Clock &clock);
