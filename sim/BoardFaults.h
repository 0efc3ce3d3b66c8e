#pragma once

#include "seams/SerialLines.h"

#include <QtGlobal>
#include <memory>

class Clock;
class SimOptions;

// A faulty cable or board between the port and the chip: the chip's lines seen through one
// or more wiring faults, as the options of a simulated port name them.
class BoardFaults : public SerialLines
{
public:
    struct Faults
    {
        bool misoLow = false;   // MISO shorted to ground
        bool misoHigh = false;  // MISO held high with the chip powered
        bool bridged = false;   // MOSI and MISO shorted together: the cable reads its own MOSI
        bool noClock = false;   // the chip ignores SCK (an AT89S without its crystal)
        bool extraEdge = false; // one SCK pulse before the session: the chip's framing one bit off
        qint64 looseNs = 0;     // MISO open for this long in every twice this long, 0: never
    };

    BoardFaults(std::unique_ptr<SerialLines> chip, const Faults &faults, Clock &clock);

    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;
    void flush() override { chip_->flush(); }

    SerialLines &chip() { return *chip_; }

private:
    bool contactOpen();

    std::unique_ptr<SerialLines> chip_;
    Faults faults_;
    Clock &clock_;
    bool dtr_ = false;
};

// The port as given when the options name no fault, else wrapped in the faults they name.
std::unique_ptr<SerialLines> withBoardFaults(std::unique_ptr<SerialLines> port,
                                             const SimOptions &options, Clock &clock);
