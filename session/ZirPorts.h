#pragma once

#include "seams/FtdiDevice.h"
#include "seams/SerialLines.h"

#include <QString>
#include <memory>
#include <vector>

class Clock;
struct ZirEnvironment;

// zir's ports: "ftdi:" (the one FT232R present), "ftdi:SERIAL" (by its USB serial number) and
// "ftdi:/dev/ttyUSB0" (the FT232R behind that tty) drive an FT232R adapter in bit-bang mode;
// every other name is a port as the window opens it.
bool isFtdiPortName(const QString &name);
// The name to give -P for that adapter.
QString ftdiPortName(const FtdiAdapter &adapter);
// The adapter present that a "ftdi:" name stands for. Throws PortOpenError with the cause and
// what to do.
FtdiAdapter findFtdiAdapter(const QString &name, FtdiBus &bus);

// The FT232R adapters present, as zir finds them.
std::vector<FtdiAdapter> ftdiAdapters(const ZirEnvironment &environment);

// Opens the named port; throws PortOpenError when it cannot.
std::unique_ptr<SerialLines> openZirPort(const QString &name, Clock &clock,
                                         const ZirEnvironment &environment);
// As portIdentity, with the names of one FT232R adapter ("ftdi:SERIAL", "ftdi:/dev/ttyUSB0",
// and "/dev/ttyUSB0" itself) all giving the same text.
QString zirPortIdentity(const QString &name, const ZirEnvironment &environment);
