#pragma once

#include "link/Link.h"

#include <QString>

class Clock;

// What zir takes from its surroundings; main() fills it from the process.
struct ZirEnvironment
{
    QString portVariable;       // ZIR_PORT: the port when -P is not given
    bool errIsTerminal = false; // progress is drawn only on a terminal
    Clock *clock = nullptr;     // the bit clock's; null: the monotonic clock
    PortOpener opener;          // null: openPort, as the window opens ports
    // zir's own quick way over the lines; off, the window's described one (for comparisons).
    bool quick = true;
};
