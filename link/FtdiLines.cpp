#include "FtdiLines.h"

namespace {

constexpr int kLatencyMs = 1; // the least libftdi takes; 16 ms would make every round trip 16 ms
// Each empty read waits out the latency timer: this is about a second with nothing.
constexpr int kReadsWithoutSamples = 1000;

} // namespace

FtdiLines::FtdiLines(std::unique_ptr<FtdiDevice> device) : device_(std::move(device)) {}

FtdiLines::~FtdiLines()
{
    // The output latch and the modem lines both at idle, so that the switch back to the UART
    // moves no pin but MOSI's pull, and no clock edge reaches the chip.
    try {
        if (bitBang_) {
            // SCK down first: MOSI never moves in the step of a clock edge.
            if (pins_ & FtdiPins::kSck)
                step(quint8(pins_ & ~FtdiPins::kSck));
            if (pins_ != kIdle)
                step(kIdle);
            device_->setModemLines(false, true);
            device_->setMode(FtdiDevice::Mode::Serial, 0);
        }
    } catch (...) {
        // A device that failed is still given back below.
    }
    try {
        device_->close();
    } catch (...) {
    }
}

void FtdiLines::enter()
{
    device_->setLatencyTimer(kLatencyMs);
    // In the UART's hands an asserted RTS drives its pin low: SCK low, MOSI high, before the
    // latch takes over.
    device_->setModemLines(false, true);
    device_->purge();
    device_->setMode(FtdiDevice::Mode::SyncBitBang, FtdiPins::kOutputs);
    bitBang_ = true;
    // libftdi scales the rate only once bit-bang is on.
    device_->setBaudRate(kBaud);
    step(kIdle);
}

void FtdiLines::transfer(const quint8 *steps, quint8 *samples, int count)
{
    if (count <= 0)
        return;
    device_->write(steps, count);
    pins_ = steps[count - 1];
    // A device that stops answering without an error must not hang the program.
    int got = 0;
    for (int idle = 0; got < count;) {
        const int read = device_->read(samples + got, count - got);
        got += read;
        idle = read > 0 ? 0 : idle + 1;
        if (idle == kReadsWithoutSamples)
            throw PortLost("the FT232R returned no samples");
    }
}

quint8 FtdiLines::step(quint8 pins)
{
    quint8 sample = 0;
    transfer(&pins, &sample, 1);
    return sample;
}

void FtdiLines::setDtr(bool asserted)
{
    step(asserted ? quint8(pins_ & ~FtdiPins::kMosi) : quint8(pins_ | FtdiPins::kMosi));
}

void FtdiLines::setRts(bool asserted)
{
    step(asserted ? quint8(pins_ & ~FtdiPins::kSck) : quint8(pins_ | FtdiPins::kSck));
}

// The sample of a step shows the pins before it: a step that drives what is already there
// reads them as they are now. MISO low asserts CTS.
bool FtdiLines::cts()
{
    return (step(pins_) & FtdiPins::kMiso) == 0;
}

// The FT232R times the steps itself: the clock is not needed here.
std::unique_ptr<SerialLines> openFtdiLines(std::unique_ptr<FtdiDevice> device, Clock &)
{
    auto lines = std::make_unique<FtdiLines>(std::move(device));
    lines->enter(); // when it throws, the lines' destructor gives the device back
    return lines;
}
