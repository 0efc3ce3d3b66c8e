#include "Link.h"

#include "Delay.h"
#include "PortOpenError.h"
#include "ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/Clock.h"
#include "seams/WindowSeam.h"

namespace {

constexpr int kLadder[] = {5, 7, 25, 205, 2005, 20000};
constexpr int kLastRung = 20000;
constexpr quint8 kAtmelManufacturer = 0x1E;

} // namespace

Link::Link(ProgrammingState &state, Clock &clock, WindowSeam &window, PortOpener opener)
    : state_(state), clock_(clock), window_(window), opener_(std::move(opener)), quickLines_(clock),
      stream_(&clock)
{
}

Link::~Link() = default;

bool Link::OpenSerialPort(const QString &name)
{
    quickLines_.attach(nullptr);
    stream_.attach(nullptr);
    port_.reset();
    QString cause;
    try {
        port_ = opener_ ? opener_(name) : nullptr;
    } catch (const PortOpenError &e) {
        cause = e.cause();
    }
    if (!port_) {
        window_.detailedMessageBox(str(S::AppTitle), str(S::PortOpenFailed), cause,
                                   WindowSeam::Icon::Critical, WindowSeam::Ok);
        return false;
    }
    quickLines_.attach(port_.get());
    stream_.attach(dynamic_cast<FtdiLines *>(port_.get()));
    // The FT232R samples MISO by its own clock, in the transfer that made the edge: nothing
    // late to wait for.
    if (stream_.active())
        quickLines_.settleAtLeast(0);
    window_.setStatusText(2, name);
    return true;
}

void Link::closeSerialPort()
{
    quickLines_.attach(nullptr);
    stream_.attach(nullptr);
    port_.reset();
}

quint8 Link::SpiTransfer(quint8 byte)
{
    SerialLines *lines = port_.get();
    if (!lines)
        return 0xFF;
    const double half = state_.timing.halfClockUs;
    quint8 received = 0;
    for (int bit = 7; bit >= 0; --bit) {
        lines->setDtr(((byte >> bit) & 1) == 0); // inverted: asserted DTR puts a 0 on MOSI
        lines->setRts(false);                    // SCK high
        DelayMicroseconds(clock_, half);
        received = quint8(received << 1 | (lines->cts() ? 0 : 1));
        lines->setRts(true); // SCK low
        DelayMicroseconds(clock_, half);
    }
    return received;
}

quint8 Link::transfer(quint8 byte, bool read, bool counts)
{
    if (!quick_)
        return SpiTransfer(byte);
    if (read && lateUnknown()) {
        // Behind a USB adapter no number of line calls is sure to be enough: an answer that
        // counts waits as long as any port is late.
        if (counts && ctsMayComeLate()) {
            patientAnswer_ = true;
            return quickLines_.readPatiently(byte, state_.timing.halfClockUs);
        }
        // On a UART, CTS is fresh: clocked the described way, on the ladder.
        const quint8 received = SpiTransfer(byte);
        quickLines_.forgetMosi();
        return received;
    }
    return quickLines_.shift(byte, read ? QuickLines::Reply::Read : QuickLines::Reply::Ignored,
                             state_.timing.halfClockUs);
}

bool Link::lateUnknown() const
{
    return !quickLines_.settleKnown() && quick_ && !streaming() &&
           instructionsFor(state_.targetCode).signature.length == 0;
}

quint8 Link::sendInstruction(const Instruction &instruction, int address, quint8 value,
                             bool replyUsed)
{
    return shiftInstruction(instruction, address, value, replyUsed, nullptr);
}

quint8 Link::probeInstruction(const Instruction &instruction, int address, quint8 expected)
{
    return shiftInstruction(instruction, address, 0, true, &expected);
}

quint8 Link::shiftInstruction(const Instruction &instruction, int address, quint8 value,
                              bool replyUsed, const quint8 *expected, int probed)
{
    if (instruction.length == 0)
        return 0;
    const bool recording = transcript_ && port_;
    Exchange exchange;
    exchange.length = instruction.length;
    exchange.halfClockUs = state_.timing.halfClockUs;
    const int last = instruction.length - 1;
    if (probed < 0)
        probed = last;
    if (streaming()) {
        // The FT232R's samples are taken by its own clock: no late CTS to wait for or measure.
        const bool answered = recording || replyUsed;
        queueInstruction(instruction, address, value, exchange.sent,
                         recording ? exchange.received : nullptr,
                         answered ? &exchange.received[last] : nullptr);
        if (answered)
            stream_.flush();
        if (recording)
            transcript_->push_back(exchange);
        return answered ? exchange.received[last] : 0xFF;
    }
    for (int i = 0; i <= last; ++i) {
        exchange.sent[i] = encodeByte(instruction.bytes[i], address, value);
        if (i != probed || !expected) {
            const bool counts = replyUsed && i == last;
            exchange.received[i] = transfer(exchange.sent[i], recording || counts, counts);
            continue;
        }
        double lag = -1;
        exchange.received[i] = quickLines_.probe(exchange.sent[i], *expected,
                                                 state_.timing.halfClockUs, ctsMayComeLate(), &lag);
        if (lag >= 0)
            quickLines_.settleAtLeast(lag);
    }
    if (recording)
        transcript_->push_back(exchange);
    return exchange.received[last];
}

void Link::queueInstruction(const Instruction &instruction, int address, quint8 value, quint8 *sent,
                            quint8 *answers, quint8 *lastAnswer)
{
    const int last = instruction.length - 1;
    for (int i = 0; i <= last; ++i) {
        sent[i] = encodeByte(instruction.bytes[i], address, value);
        stream_.shift(sent[i], i == last && lastAnswer ? lastAnswer
                               : answers               ? answers + i
                                                       : nullptr);
    }
}

void Link::pause(double ms)
{
    if (streaming())
        stream_.wait(ms / 1000.0);
    else
        DelayMilliseconds(clock_, ms);
}

void Link::recheckCts()
{
    if (!quick_ || !port_ || streaming())
        return;
    const Instruction &signature = instructionsFor(state_.targetCode).signature;
    if (signature.length == 0)
        quickLines_.forgetSettle();
    else
        probeInstruction(signature, 0, kAtmelManufacturer);
}

void Link::learnCts(int address, quint8 value)
{
    if (!quick_ || !port_ || streaming() || quickLines_.settleKnown())
        return;
    // Asked at the fastest rung, so that a late port shows as late; a chip too slow for that
    // rung gives no answer in time and keeps the ladder's.
    int &half = state_.timing.halfClockUs;
    const int ladderHalf = half;
    half = kLadder[0];
    probeInstruction(instructionsFor(state_.targetCode).read, address, value);
    // The ladder may have been climbed for a late CTS alone, which the wait now answers.
    if (quickLines_.settleSeconds() <= 0)
        half = ladderHalf;
}

bool Link::codePages() const
{
    return quick_ && codePagesAllowed_ && instructionsFor(state_.targetCode).codePageWrite.length;
}

void Link::WriteCodePage(int page, const quint8 *bytes)
{
    const TargetInstructions &target = instructionsFor(state_.targetCode);
    sendInstruction(target.codePageWrite, page * kCodePageBytes, 0, false);
    if (streaming()) {
        stream_.paced(bytes, kCodePageBytes, state_.timing.writeDelayMs / 1000.0);
        return;
    }
    // The chip writes each byte on its own, in the byte write time.
    const qint64 gap = quickLines_.countsOf(state_.timing.writeDelayMs / 1000.0);
    qint64 start = 0;
    for (int i = 0; i < kCodePageBytes; ++i) {
        start = quickLines_.waitUntil(i == 0 ? 0 : start + gap);
        transfer(bytes[i], false, false);
    }
    DelayMilliseconds(clock_, state_.timing.writeDelayMs);
}

void Link::ReadCodePage(int page, quint8 *bytes)
{
    sendInstruction(instructionsFor(state_.targetCode).codePageRead, page * kCodePageBytes, 0,
                    false);
    if (streaming()) {
        for (int i = 0; i < kCodePageBytes; ++i)
            stream_.shift(0x00, bytes + i);
        stream_.flush();
        return;
    }
    for (int i = 0; i < kCodePageBytes; ++i)
        bytes[i] = transfer(0x00, true, true);
}

bool Link::SlowDown()
{
    int &half = state_.timing.halfClockUs;
    for (int i = 0; i + 1 < int(std::size(kLadder)); ++i) {
        if (half == kLadder[i]) {
            half = kLadder[i + 1];
            break;
        }
    }
    state_.timing.writeDelayMs += kSlowDownWriteMs;
    window_.processEvents();
    return half != kLastRung;
}

void Link::sleepAfterBits(int ms)
{
    stream_.flush();
    clock_.sleepMs(ms);
}

void Link::ReleaseLines()
{
    if (port_) {
        stream_.flush();
        quickLines_.forgetMosi();
        port_->setDtr(false);
        port_->setRts(true);
        clock_.sleepMs(70);
        port_->flush();
    }
}

void Link::EnterProgrammingMode()
{
    if (!port_)
        return;
    stream_.flush();
    quickLines_.forgetMosi();
    const qint64 before = clock_.counter();
    port_->setDtr(false);
    port_->setRts(true);
    lineCallS_ = double(clock_.counter() - before) / double(clock_.frequency()) / 2;
    clock_.sleepMs(100);
    // zir reads an AVR's answer: an AT89S51/52 in the socket must not be sent the AVR's
    // signature read, which it takes for a page read that swallows the next 256 bytes. The
    // echo before it, which both families give, tells how late the port reports CTS.
    const bool askFamily = quick_ && isAvrTarget(state_.targetCode);
    const bool measure = askFamily && port_ && !streaming() && !quickLines_.settleKnown();
    enableReply_ = shiftInstruction(instructionsFor(state_.targetCode).enable, 0, 0, askFamily,
                                    measure ? &kEnableEcho : nullptr, 2);
    sleepAfterBits(70);
}

bool Link::CheckSignature()
{
    const Instruction &signature = instructionsFor(state_.targetCode).signature;
    if (signature.length == 0)
        return true;
    if (quick_ && isAvrTarget(state_.targetCode) && enableReply_ == kAt89sEnableReply)
        return false;
    // On the quick path the first answer also tells how late the port reports CTS.
    const quint8 reply = quick_ && port_ && !quickLines_.settleKnown()
                             ? probeInstruction(signature, 0, kAtmelManufacturer)
                             : sendInstruction(signature);
    clock_.sleepMs(70);
    return reply == kAtmelManufacturer;
}

bool Link::CheckLockedEcho()
{
    const int echo = bitInstructionsFor(state_.targetCode).lockedEnableEcho;
    if (echo < 0)
        return false;
    // A locked chip hides the signature that would have told how late the port reports CTS:
    // the echo, an answer it must give, tells it instead.
    const Instruction &enable = instructionsFor(state_.targetCode).enable;
    const quint8 reply = quick_ && port_ && !quickLines_.settleKnown()
                             ? probeInstruction(enable, 0, quint8(echo))
                             : sendInstruction(enable);
    return reply == echo;
}

bool Link::ConnectTarget()
{
    return climbLadder(&Link::CheckSignature);
}

bool Link::ConnectTargetOrLocked()
{
    return climbLadder(&Link::signatureOrLockedEcho);
}

bool Link::climbLadder(bool (Link::*check)())
{
    if ((this->*check)())
        return true;
    while (SlowDown()) {
        if ((this->*check)())
            return true;
    }
    window_.setStatusText(0, str(S::CommError));
    ReleaseLines();
    state_.timing.halfClockUs = 5;
    return false;
}

quint8 Link::ReadTargetByte(int address)
{
    patientAnswer_ = false;
    const quint8 value = sendInstruction(instructionsFor(state_.targetCode).read, address);
    // Now that the answer is known, asking it again quickly tells how late the port is.
    if (patientAnswer_ && QuickLines::showsLateness(value))
        learnCts(address, value);
    return value;
}

void Link::ReadTargetBytes(int address, int count, quint8 *bytes)
{
    if (!streaming() || transcript_) {
        for (int i = 0; i < count; ++i)
            bytes[i] = ReadTargetByte(address + i);
        return;
    }
    const Instruction &read = instructionsFor(state_.targetCode).read;
    quint8 sent[4];
    for (int i = 0; i < count; ++i)
        queueInstruction(read, address + i, 0, sent, nullptr, bytes + i);
    stream_.flush();
}

void Link::WriteTargetByte(int address, quint8 value)
{
    const TargetInstructions &target = instructionsFor(state_.targetCode);
    switch (target.writeWait) {
    case WriteWait::None:
        return;
    case WriteWait::WriteDelay:
        sendInstruction(target.write, address, value, false);
        pause(state_.timing.writeDelayMs);
        return;
    case WriteWait::MegaEepromDelay:
        sendInstruction(target.write, address, value, false);
        pause(state_.timing.megaEepromWriteDelayMs);
        return;
    case WriteWait::PageBuffer: {
        const quint16 page = quint16((unsigned(address) / 2) & 0xFE0);
        if (page != state_.pageBase) {
            // The buffer holds the previous page: commit it before loading another one.
            sendInstruction(target.pageWrite, state_.pageBase * 2, 0, false);
            pause(state_.timing.writeDelayMs);
        }
        sendInstruction(target.write, address, value, false);
        state_.pageBase = page;
        return;
    }
    }
}

void Link::WriteWholePage(int address, const quint8 *bytes)
{
    const TargetInstructions &target = instructionsFor(state_.targetCode);
    if (target.writeWait != WriteWait::PageBuffer)
        return;
    const int pageBytes = state_.flashPageWords * 2;
    const int start = address - address % pageBytes;
    for (int i = 0; i < pageBytes; ++i)
        sendInstruction(target.write, start + i, bytes[i], false);
    sendInstruction(target.pageWrite, start, 0, false);
    pause(state_.timing.writeDelayMs);
}
