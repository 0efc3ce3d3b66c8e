#pragma once

#include "seams/FtdiDevice.h"

#include <QString>
#include <vector>

// The FT232R adapters of this system. They are found in sysfs, which everyone may read, so
// that listing them needs no access to the devices themselves; one is opened through libftdi,
// which takes it from the kernel's ftdi_sio for the session and gives it back at close.
class LibFtdiBus : public FtdiBus
{
public:
    // One FT232R where it sits on the USB.
    struct Found
    {
        FtdiAdapter adapter;
        int bus = 0;
        int address = 0;
    };

    explicit LibFtdiBus(const QString &sysfs = QStringLiteral("/sys"),
                        const QString &usbfs = QStringLiteral("/dev/bus/usb"));

    std::vector<Found> found() const;
    std::vector<FtdiAdapter> adapters() override;
    std::unique_ptr<FtdiDevice> open(const QString &serial) override;

private:
    QString sysfs_, usbfs_;
};
