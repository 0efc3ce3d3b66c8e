#pragma once

#include "SimFt232r.h"
#include "seams/SerialLines.h"

#include <QString>
#include <memory>

class Clock;

// Opens the named port: "sim:<chip>" or "sim:<chip>:<state-file>" a simulated chip running
// on `clock`, any other name a real serial port. Throws PortOpenError, with the cause and
// its fix, when it cannot be opened, a malformed "sim:" name included. A simulated chip behind
// a simulated FT232R ("+ft232r") counts into `ft232r`, when given.
std::unique_ptr<SerialLines> openPort(const QString &name, Clock &clock,
                                      SimFt232r::Counts *ft232r = nullptr);

// What a port name stands for, resolved whether it exists yet or not (symbolic links, "." and
// "..", COMn, Qt's short names): two names for one device or one simulated state file give
// the same text. Empty for a simulated chip without a state file, which no other port can
// reach.
QString portIdentity(const QString &name);
