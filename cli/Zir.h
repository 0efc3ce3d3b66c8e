#pragma once

#include "link/Link.h"

#include <QString>
#include <QStringList>

class Clock;
class QTextStream;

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

// zir, the headless tool: arguments are the command line without the program name.
// Returns the process exit code: 0 success, 1 the command failed, 2 a usage error, 3 the
// chip's contents are wrong, 128 + the number of the signal that interrupted it (130 for Ctrl-C).
int runZir(const QStringList &arguments, QTextStream &out, QTextStream &err,
           const ZirEnvironment &environment = {});
