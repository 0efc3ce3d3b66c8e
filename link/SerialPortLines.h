#pragma once

#include "seams/SerialLines.h"

#include <QSerialPort>
#include <QString>
#include <memory>

// A real serial port. QSerialPort opens, configures and locks it; the three lines are then
// driven through its native handle with one ioctl each, because QSerialPort's own setters
// read the line state before every change, and on a USB adapter every call is a round trip.
class SerialPortLines : public SerialLines
{
public:
    // nullptr when the port cannot be opened or configured.
    static std::unique_ptr<SerialPortLines> open(const QString &name);
    // "COMn" names /dev/ttyS(n-1); any other name is passed on as given.
    static QString systemPortName(const QString &name);
    // The group that would let this user open the named port: set when the device exists,
    // its group may read and write it, and this user may not; empty otherwise.
    static QString missingGroup(const QString &name);

    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;

private:
    SerialPortLines() = default;
    void setLine(int line, bool asserted);

    QSerialPort port_;
    int fd_ = -1;
};
