#pragma once

#include "seams/SerialLines.h"

#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <memory>

// A real serial port. QSerialPort opens, configures and locks it; the three lines are then
// driven through its native handle with one ioctl each, because QSerialPort's own setters
// read the line state before every change, and on a USB adapter every call is a round trip.
class SerialPortLines : public SerialLines
{
public:
    // Throws PortOpenError, with the cause and its fix, when the port cannot be opened or
    // configured.
    static std::unique_ptr<SerialPortLines> open(const QString &name);
    // "COMn" names /dev/ttyS(n-1); any other name is passed on as given.
    static QString systemPortName(const QString &name);
    // The ports present, by the names the window and zir take ("ttyUSB0"), without opening any.
    static QStringList presentPorts();
    // The group that would let this user open the named port: set when the device exists,
    // its group may read and write it, and this user may not; empty otherwise.
    static QString missingGroup(const QString &name);
    // The kernel driver behind the named port, from sysfs, without opening it: the module's
    // name where it has one ("ch341", "pl2303", "ftdi_sio", "cp210x"), else the driver's
    // ("serial8250"). Empty for a name sysfs does not know.
    static QString driverName(const QString &name, const QString &sysfs = QStringLiteral("/sys"));

    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;

private:
    SerialPortLines() = default;
    void setLine(int line, bool asserted);

    QSerialPort port_;
    int fd_ = -1;
};
