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
    : state_(state), clock_(clock), window_(window), opener_(std::move(opener))
{
}

Link::~Link() = default;

bool Link::OpenSerialPort(const QString &name)
{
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
    window_.setStatusText(2, name);
    return true;
}

void Link::closeSerialPort()
{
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

quint8 Link::sendInstruction(const Instruction &instruction, int address, quint8 value)
{
    Exchange exchange;
    exchange.length = instruction.length;
    exchange.halfClockUs = state_.timing.halfClockUs;
    quint8 reply = 0;
    for (int i = 0; i < instruction.length; ++i) {
        exchange.sent[i] = encodeByte(instruction.bytes[i], address, value);
        reply = exchange.received[i] = SpiTransfer(exchange.sent[i]);
    }
    if (transcript_ && port_)
        transcript_->push_back(exchange);
    return reply;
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
    state_.timing.writeDelayMs += 3;
    window_.processEvents();
    return half != kLastRung;
}

void Link::ReleaseLines()
{
    if (port_) {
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
    port_->setDtr(false);
    port_->setRts(true);
    clock_.sleepMs(100);
    sendInstruction(instructionsFor(state_.targetCode).enable);
    clock_.sleepMs(70);
}

bool Link::CheckSignature()
{
    const Instruction &signature = instructionsFor(state_.targetCode).signature;
    if (signature.length == 0)
        return true;
    const quint8 reply = sendInstruction(signature);
    clock_.sleepMs(70);
    return reply == kAtmelManufacturer;
}

bool Link::CheckLockedEcho()
{
    const int echo = bitInstructionsFor(state_.targetCode).lockedEnableEcho;
    if (echo < 0)
        return false;
    return sendInstruction(instructionsFor(state_.targetCode).enable) == echo;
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
    return sendInstruction(instructionsFor(state_.targetCode).read, address);
}

void Link::WriteTargetByte(int address, quint8 value)
{
    const TargetInstructions &target = instructionsFor(state_.targetCode);
    switch (target.writeWait) {
    case WriteWait::None:
        return;
    case WriteWait::WriteDelay:
        sendInstruction(target.write, address, value);
        DelayMilliseconds(clock_, state_.timing.writeDelayMs);
        return;
    case WriteWait::MegaEepromDelay:
        sendInstruction(target.write, address, value);
        DelayMilliseconds(clock_, state_.timing.megaEepromWriteDelayMs);
        return;
    case WriteWait::PageBuffer: {
        const quint16 page = quint16((unsigned(address) / 2) & 0xFE0);
        if (page != state_.pageBase) {
            // The buffer holds the previous page: commit it before loading another one.
            sendInstruction(target.pageWrite, state_.pageBase * 2);
            DelayMilliseconds(clock_, state_.timing.writeDelayMs);
        }
        sendInstruction(target.write, address, value);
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
        sendInstruction(target.write, start + i, bytes[i]);
    sendInstruction(target.pageWrite, start);
    DelayMilliseconds(clock_, state_.timing.writeDelayMs);
}
