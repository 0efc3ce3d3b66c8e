#pragma once

#include <stdexcept>
#include <string>

// A driver call on the lines failed: the port is gone (an adapter unplugged, a cable
// pulled). It carries the system's own text. Every device operation catches it once.
class PortLost : public std::runtime_error
{
public:
    explicit PortLost(const std::string &systemText) : std::runtime_error(systemText) {}
};

// The three modem-control lines of an open port, as the cable uses them.
// "Asserted" is the RS-232 sense; the level shifter inverts every line, so the
// link writes and reads them inverted. One call here is one driver call; a call the
// driver refuses throws PortLost rather than passing for a line level.
class SerialLines
{
public:
    virtual ~SerialLines() = default;
    virtual void setDtr(bool asserted) = 0;
    virtual void setRts(bool asserted) = 0;
    // Fresh from the driver on every call, never cached.
    virtual bool cts() = 0;
    // Called once an operation has released the lines: a port that keeps state of its own
    // (a simulated chip's file) makes it last now, and throws std::runtime_error with the
    // reason when it cannot.
    virtual void flush() {}
};
