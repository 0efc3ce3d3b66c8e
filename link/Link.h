#pragma once

#include "Instructions.h"
#include "PinStream.h"
#include "QuickLines.h"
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
    const ProgrammingState &state() const { return state_; }
    Clock &clock() { return clock_; }

    bool OpenSerialPort(const QString &name);
    void closeSerialPort();
    bool hasPort() const { return port_ != nullptr; }
    SerialLines *port() { return port_.get(); }

    quint8 SpiTransfer(quint8 byte);
    // Sends the instruction for the address and value; returns the reply to its last byte.
    // Without `replyUsed` the reply is not looked at (and, on the quick path, not even read).
    quint8 sendInstruction(const Instruction &instruction, int address = 0, quint8 value = 0,
                           bool replyUsed = true);
    // While set, every instruction sent is added to it: what a diagnosis reads afterwards. On
    // the quick path every byte's answer is then read, as the diagnosis looks at them all.
    void setTranscript(Transcript *transcript) { transcript_ = transcript; }
    bool SlowDown();
    void ReleaseLines();
    // Sleeps once the bits sent so far have really been clocked (on the FT232R's stream they
    // may still be queued).
    void sleepAfterBits(int ms);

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
    // `count` bytes from `address` on, one read instruction each. Over an FT232R they share
    // transfers; elsewhere it is ReadTargetByte, byte by byte.
    void ReadTargetBytes(int address, int count, quint8 *bytes);
    // How many bytes ReadTargetBytes is worth asking for at once on this port.
    int readBatch() const { return streaming() ? kStreamReadBatch : 1; }
    void WriteTargetByte(int address, quint8 value);
    // The ATmega8 flash page that holds `address`, written whole from `bytes` (one per byte
    // of the page): every byte of the chip's page buffer is loaded, so nothing a previous
    // session left there goes in, then the page is written and the write delay waited. The
    // current page base is neither used nor changed. Other target codes: nothing.
    void WriteWholePage(int address, const quint8 *bytes);

    // zir's own way over the lines (QuickLines) instead of the described SpiTransfer, for
    // every instruction from here on. The window never takes it.
    void setQuick(bool on) { quick_ = on; }
    bool quick() const { return quick_; }
    // The quick path on an FT232R: instructions go out as a stream of pin states.
    bool streaming() const { return quick_ && stream_.active(); }
    const QuickLines &quickLines() const { return quickLines_; }
    // Whether the port's line calls take a USB round trip, whose CTS may come from a status
    // reported some time ago; a UART's take microseconds and read CTS fresh.
    bool ctsMayComeLate() const { return lineCallS_ >= kUartLineCallS; }
    // A chip without a signature on zir's serial path, before anything has measured the port:
    // nothing tells how late CTS comes. Behind a USB adapter its answers are read patiently.
    bool lateUnknown() const;
    bool readsPatiently() const { return lateUnknown() && ctsMayComeLate(); }
    // On the quick path, CTS is measured at connect from the signature's answer. After a
    // read-back that failed, it is measured again; a chip without a signature waits for its
    // next byte that reads back right (learnCts), and meanwhile its answers are read patiently
    // behind a USB adapter and on the ladder on a UART.
    void recheckCts();
    // A byte that has just read back right is an answer the chip must give: when nothing is
    // known of the port's CTS yet, it is measured from that byte, and the clock goes back to
    // its fastest rung if the port turned out to be late.
    void learnCts(int address, quint8 value);

    // Page mode on the AT89S51/52 flash (256 bytes a page), on the quick path only, once the
    // signature has named one of them.
    static constexpr int kCodePageBytes = 256;
    // What each SlowDown adds to the write delay.
    static constexpr int kSlowDownWriteMs = 3;
    // More than a UART's line call takes, less than any USB round trip.
    static constexpr double kUartLineCallS = 50e-6;
    void allowCodePages(bool allowed) { codePagesAllowed_ = allowed; }
    bool codePages() const;
    // The page's bytes in, no faster than one per write delay, then the write delay.
    void WriteCodePage(int page, const quint8 *bytes);
    void ReadCodePage(int page, quint8 *bytes);

private:
    static constexpr int kStreamReadBatch = 64;

    bool climbLadder(bool (Link::*check)());
    // A wait after the bits sent before it: in the stream when it runs, else on the clock.
    void pause(double ms);
    // The instruction queued in the stream, its bytes into `sent`. Once it has run, `answers`
    // (when given) holds every byte's reply and `lastAnswer` (when given) the last one's.
    void queueInstruction(const Instruction &instruction, int address, quint8 value, quint8 *sent,
                          quint8 *answers, quint8 *lastAnswer);
    // `read`: CTS is read for the byte; `counts`: the caller uses its answer.
    quint8 transfer(quint8 byte, bool read, bool counts);
    // The instruction with its last byte probed for `expected`; measures the port's CTS.
    quint8 probeInstruction(const Instruction &instruction, int address, quint8 expected);
    // Both of the above: byte `probed` (the last when -1) probed when `expected` is given.
    // Each exchange goes into the transcript while one records.
    quint8 shiftInstruction(const Instruction &instruction, int address, quint8 value,
                            bool replyUsed, const quint8 *expected, int probed = -1);
    bool signatureOrLockedEcho() { return CheckSignature() || CheckLockedEcho(); }

    ProgrammingState &state_;
    Clock &clock_;
    WindowSeam &window_;
    PortOpener opener_;
    std::unique_ptr<SerialLines> port_;
    bool quick_ = false;
    QuickLines quickLines_;
    PinStream stream_;
    bool codePagesAllowed_ = false;
    quint8 enableReply_ = 0xFF;  // the last byte of the last Programming Enable, where read
    double lineCallS_ = 0;       // one line call, as programming mode was last entered
    bool patientAnswer_ = false; // the last answer that counted was read patiently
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
