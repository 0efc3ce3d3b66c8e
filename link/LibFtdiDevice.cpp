#include "link/LibFtdiDevice.h"

#include "seams/SerialLines.h"

#include <ftdi.h>

LibFtdiDevice::LibFtdiDevice(ftdi_context *context) : context_(context) {}

LibFtdiDevice::~LibFtdiDevice()
{
    close();
}

int LibFtdiDevice::checked(int result) const
{
    if (result < 0)
        throw PortLost(ftdi_get_error_string(context_));
    return result;
}

void LibFtdiDevice::setMode(Mode mode, quint8 outputs)
{
    const bool bitBang = mode == Mode::SyncBitBang;
    checked(ftdi_set_bitmode(context_, bitBang ? outputs : 0,
                             bitBang ? BITMODE_SYNCBB : BITMODE_RESET));
    bitBang_ = bitBang;
}

void LibFtdiDevice::setModemLines(bool dtrAsserted, bool rtsAsserted)
{
    checked(ftdi_setdtr_rts(context_, dtrAsserted ? 1 : 0, rtsAsserted ? 1 : 0));
}

void LibFtdiDevice::setBaudRate(int baud)
{
    checked(ftdi_set_baudrate(context_, baud));
}

void LibFtdiDevice::setLatencyTimer(int ms)
{
    // The chip takes one byte; libftdi refuses 0 but would take a wrapped 256 for 0.
    if (ms < 1 || ms > 255)
        throw PortLost("latency timer out of range (1 to 255 ms)");
    checked(ftdi_set_latency_timer(context_, static_cast<unsigned char>(ms)));
}

void LibFtdiDevice::purge()
{
    checked(ftdi_tcioflush(context_));
}

void LibFtdiDevice::write(const quint8 *data, int count)
{
    const int written = checked(ftdi_write_data(context_, data, count));
    if (written != count)
        throw PortLost("the FT232R took fewer bytes than were written");
}

int LibFtdiDevice::read(quint8 *data, int count)
{
    return checked(ftdi_read_data(context_, data, count));
}

void LibFtdiDevice::close()
{
    if (!context_)
        return;
    // The pins go back to the UART before the kernel's driver gets the device back, whatever
    // the lines above managed to do; a device already gone cannot be helped.
    if (bitBang_)
        ftdi_set_bitmode(context_, 0, BITMODE_RESET);
    ftdi_usb_close(context_); // reattaches ftdi_sio: the context was opened to do so
    ftdi_free(context_);
    context_ = nullptr;
}
