#pragma once

#include "Instructions.h"
#include "Transcript.h"
#include "seams/SerialLines.h"

#include <QString>
#include <functional>
#include <memory>

class Clock;
class WindowSeam;
struct ProgrammingState;

// Opens a port by name and configures it. When it cannot, it throws PortOpenError with the
// cause (or returns nullptr, when it knows none).
using PortOpener = std::function<std::unique_ptr<SerialLines>(const QString &name)>;

// The programmer link: the serial port object, the bit clock with its slow-down ladder,
// programming-mode entry and byte access, all chosen by the state's target code.
//
// With no port open (after a failed OpenSerialPort) there are no lines: every device
// operation must ask hasPort() before EnterProgrammingMode and stop there. As a safety net
// the link itself then drives nothing and waits for nothing: SpiTransfer answers 0xFF, as
// an unplugged cable would, so a caller that forgot still cannot touch a missing port.
class Link
{
public:
    Link(ProgrammingState &state, Clock &clock, WindowSeam &window, PortOpener opener);
    ~Link();

    ProgrammingState &state() { return state_; }
    Clock &clock() { return clock_; }

    bool OpenSerialPort(const QString &name);
    void closeSerialPort();
    bool hasPort() const { return port_ != nullptr; }
    SerialLines *port() { return port_.get(); }

    quint8 SpiTransfer(quint8 byte);
    // Sends the instruction for the address and value; returns the reply to its last byte.
    quint8 sendInstruction(const Instruction &instruction, int address = 0, quint8 value = 0);
    // While set, every instruction sent is added to it: what a diagnosis reads afterwards.
    void setTranscript(Transcript *transcript) { transcript_ = transcript; }
    bool SlowDown();
    void ReleaseLines();

    void EnterProgrammingMode();
    bool CheckSignature();
    bool ConnectTarget();
    // For the chip erase alone: ConnectTarget that also passes a chip whose lock bits hide its
    // signature, when it echoes Programming Enable as such a chip does. Erasing clears the
    // lock bits, so this is the only way back to a chip read-locked by ourselves.
    bool ConnectTargetOrLocked();
    // Sends Programming Enable again; true when the echo says a locked chip is there.
    bool CheckLockedEcho();

    quint8 ReadTargetByte(int address);
    void WriteTargetByte(int address, quint8 value);
    // The ATmega8 flash page that holds `address`, written whole from `bytes` (one per byte
    // of the page): every byte of the chip's page buffer is loaded, so nothing a previous
    // session left there goes in, then the page is written and the write delay waited. The
    // current page base is neither used nor changed. Other target codes: nothing.
    void WriteWholePage(int address, const quint8 *bytes);

private:
    bool climbLadder(bool (Link::*check)());
    bool signatureOrLockedEcho() { return CheckSignature() || CheckLockedEcho(); }

    ProgrammingState &state_;
    Clock &clock_;
    WindowSeam &window_;
    PortOpener opener_;
    std::unique_ptr<SerialLines> port_;
    Transcript *transcript_ = nullptr;
};

// Records every instruction sent on the link into `transcript` for as long as it lives.
class TranscriptScope
{
public:
    TranscriptScope(Link &link, Transcript &transcript) : link_(link)
    {
        link_.setTranscript(&transcript);
    }
    ~TranscriptScope() { link_.setTranscript(nullptr); }
    TranscriptScope(const TranscriptScope &) = delete;
    TranscriptScope &operator=(const TranscriptScope &) = delete;

private:
    Link &link_;
};
