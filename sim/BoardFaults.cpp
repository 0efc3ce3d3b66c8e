#include "BoardFaults.h"

#include "SimOptions.h"
#include "seams/Clock.h"

BoardFaults::BoardFaults(std::unique_ptr<SerialLines> chip, const Faults &faults, Clock &clock)
    : chip_(std::move(chip)), faults_(faults), clock_(clock)
{
    // A glitch on SCK before the first instruction: the chip shifts in one bit that the host
    // never sent, and counts every byte from there on. Only RESET brings it back.
    if (faults_.extraEdge && !faults_.noClock) {
        chip_->setRts(false);
        chip_->setRts(true);
    }
}

void BoardFaults::setDtr(bool asserted)
{
    dtr_ = asserted;
    chip_->setDtr(asserted);
}

void BoardFaults::setRts(bool asserted)
{
    if (!faults_.noClock)
        chip_->setRts(asserted);
}

bool BoardFaults::contactOpen()
{
    if (faults_.looseNs <= 0)
        return false;
    const qint64 ns = qint64(static_cast<long double>(clock_.counter()) * 1e9L /
                             static_cast<long double>(clock_.frequency()));
    return (ns / faults_.looseNs) % 2 == 1;
}

// CTS asserted is MISO at 0. An undriven MISO reads 1: the cable's receiver pulls it up.
bool BoardFaults::cts()
{
    const bool chipCts = chip_->cts();
    if (faults_.misoLow)
        return true;
    if (faults_.misoHigh || contactOpen())
        return false;
    if (faults_.bridged)
        return dtr_; // asserted DTR puts a 0 on MOSI, and so on MISO
    return chipCts;
}

std::unique_ptr<SerialLines> withBoardFaults(std::unique_ptr<SerialLines> port,
                                             const SimOptions &options, Clock &clock)
{
    BoardFaults::Faults faults;
    faults.misoLow = options.has("miso-low");
    faults.misoHigh = options.has("miso-high");
    faults.bridged = options.has("bridged");
    faults.noClock = options.has("no-clock");
    faults.extraEdge = options.has("extra-edge");
    faults.looseNs = options.value("loose-contact");
    if (!faults.misoLow && !faults.misoHigh && !faults.bridged && !faults.noClock &&
        !faults.extraEdge && faults.looseNs <= 0)
        return port;
    return std::make_unique<BoardFaults>(std::move(port), faults, clock);
}
