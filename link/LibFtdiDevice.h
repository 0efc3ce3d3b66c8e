#pragma once

#include "seams/FtdiDevice.h"

struct ftdi_context;

// One FT232R opened through libftdi. Each call is the library call of the same purpose; a
// failure throws PortLost with the library's own text.
//
// The step rate in bit-bang mode: while bit-bang is on, libftdi's ftdi_set_baudrate multiplies
// the value by 4 and programs the FT232R's baud generator for that rate (3 MHz divided by a
// divisor with eighths, so the rate is the nearest the divisor gives), and FTDI's bit-bang
// application note (AN232R-01) has the chip step at 16 times the generator's rate. So
// setBaudRate(v) after setMode(SyncBitBang) gives about 64 * v steps a second; before it,
// v is a plain UART baud rate.
class LibFtdiDevice : public FtdiDevice
{
public:
    // Takes a context whose device is open.
    explicit LibFtdiDevice(ftdi_context *context);
    ~LibFtdiDevice() override;
    LibFtdiDevice(const LibFtdiDevice &) = delete;
    LibFtdiDevice &operator=(const LibFtdiDevice &) = delete;

    void setMode(Mode mode, quint8 outputs) override;
    void setModemLines(bool dtrAsserted, bool rtsAsserted) override;
    void setBaudRate(int baud) override;
    void setLatencyTimer(int ms) override;
    void purge() override;
    void write(const quint8 *data, int count) override;
    int read(quint8 *data, int count) override;
    void close() override;

private:
    // The library's result: a negative one throws PortLost with its text.
    int checked(int result) const;

    ftdi_context *context_;
    bool bitBang_ = false;
};
