#pragma once

#include "link/Link.h"

#include <QString>
#include <functional>
#include <memory>

class Clock;
class FtdiBus;
class FtdiDevice;

// Makes the cable's lines over an opened FT232R.
using FtdiLinesMaker =
    std::function<std::unique_ptr<SerialLines>(std::unique_ptr<FtdiDevice> device, Clock &clock)>;

// What zir takes from its surroundings; main() fills it from the process.
struct ZirEnvironment
{
    QString portVariable;       // ZIR_PORT: the port when -P is not given
    bool errIsTerminal = false; // progress is drawn only on a terminal
    Clock *clock = nullptr;     // the bit clock's; null: the monotonic clock
    PortOpener opener;          // null: openPort, as the window opens ports ("ftdi:" apart)
    // zir's own quick way over the lines; off, the window's described one (for comparisons).
    bool quick = true;
    FtdiBus *ftdiBus = nullptr; // the FT232R adapters for "ftdi:" ports; null: this system's
    FtdiLinesMaker ftdiLines;   // null: openFtdiLines
};
