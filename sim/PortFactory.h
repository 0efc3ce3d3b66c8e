#pragma once

#include "seams/SerialLines.h"

#include <QString>
#include <memory>

class Clock;

// Opens the named port: "sim:<chip>" or "sim:<chip>:<state-file>" a simulated chip running
// on `clock`, any other name a real serial port. Throws PortOpenError, with the cause and
// its fix, when it cannot be opened, a malformed "sim:" name included.
std::unique_ptr<SerialLines> openPort(const QString &name, Clock &clock);
