#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// The FT232R's pins in bit-bang mode, as the DB9 cable uses them: behind the adapter's own
// RS-232 transceiver and the cable's MAX232 (two inversions) the chip sees each pin's level.
namespace FtdiPins {
constexpr quint8 kSck = 0x04;  // D2, RTS#
constexpr quint8 kMiso = 0x08; // D3, CTS#: an input, never driven
constexpr quint8 kMosi = 0x10; // D4, DTR#
constexpr quint8 kOutputs = kSck | kMosi;
} // namespace FtdiPins

// One opened FT232R, as libftdi drives it. Every call is one USB request (or, for read, as
// many as libftdi makes for it) and throws PortLost with the library's text when it fails.
class FtdiDevice
{
public:
    enum class Mode { Serial, SyncBitBang };

    virtual ~FtdiDevice() = default;
    // Serial: the pins are the UART's again, the modem lines as last set. SyncBitBang: the
    // pins in `outputs` are driven from the output latch, the others are inputs.
    virtual void setMode(Mode mode, quint8 outputs) = 0;
    // The modem lines while in Serial mode (asserted drives the pin low).
    virtual void setModemLines(bool dtrAsserted, bool rtsAsserted) = 0;
    // The value given to libftdi's baud rate call; in bit-bang mode it sets the step rate.
    virtual void setBaudRate(int baud) = 0;
    virtual void setLatencyTimer(int ms) = 0;
    // Drops whatever the device still holds in both directions.
    virtual void purge() = 0;
    // One bulk write: in SyncBitBang mode each byte is one step (pins read, then driven).
    virtual void write(const quint8 *data, int count) = 0;
    // The samples that are there, up to `count`; returns how many.
    virtual int read(quint8 *data, int count) = 0;
    // Gives the device back (to the kernel's serial driver, when it had it). Idempotent; the
    // destructor closes too.
    virtual void close() = 0;
};

// One FT232R present on the system.
struct FtdiAdapter
{
    QString serial;      // its USB serial number
    QString description; // the product string
    QString tty;         // "ttyUSB0" while the kernel's driver has it, else empty
};

// Finding and opening FT232R adapters: libftdi on a real system, a table in tests.
class FtdiBus
{
public:
    virtual ~FtdiBus() = default;
    virtual std::vector<FtdiAdapter> adapters() = 0;
    // Opens the adapter with that serial number, detaching the kernel's driver for the
    // session. Throws PortOpenError with the cause and what to do.
    virtual std::unique_ptr<FtdiDevice> open(const QString &serial) = 0;
};
