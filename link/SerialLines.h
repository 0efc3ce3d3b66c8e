#pragma once

// The three modem-control lines of an open port, as the cable uses them.
// "Asserted" is the RS-232 sense; the level shifter inverts every line, so the
// link writes and reads them inverted. One call here is one driver call.
class SerialLines
{
public:
    virtual ~SerialLines() = default;
    virtual void setDtr(bool asserted) = 0;
    virtual void setRts(bool asserted) = 0;
    // Fresh from the driver on every call, never cached.
    virtual bool cts() = 0;
};
