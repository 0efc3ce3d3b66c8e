#include "link/LibFtdiBus.h"

#include "link/LibFtdiDevice.h"
#include "link/PortOpenError.h"
#include "resources/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <ftdi.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr int kVendor = 0x0403;
constexpr int kProduct = 0x6001; // the FT232R (the FT232BM shares it; both do bit-bang)

QString attribute(const QString &device, const char *name)
{
    QFile file(device + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The tty the kernel's driver made on that USB device, if it has one now.
QString ttyOf(const QString &device, const QString &sysfs)
{
    const QString ttys = sysfs + QStringLiteral("/class/tty");
    for (const QString &tty : QDir(ttys).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString behind = canonical(ttys + QLatin1Char('/') + tty + QStringLiteral("/device"));
        if (behind.startsWith(device + QLatin1Char('/')))
            return tty;
    }
    return QString();
}

QString listed(const std::vector<LibFtdiBus::Found> &found)
{
    QStringList names;
    for (const LibFtdiBus::Found &f : found)
        names << QStringLiteral("ftdi:") + f.adapter.serial;
    return names.isEmpty() ? str(S::FtdiNoneListed) : names.join(QLatin1String(", "));
}

} // namespace

LibFtdiBus::LibFtdiBus(const QString &sysfs, const QString &usbfs) : sysfs_(sysfs), usbfs_(usbfs) {}

std::vector<LibFtdiBus::Found> LibFtdiBus::found() const
{
    std::vector<Found> found;
    const QString devices = sysfs_ + QStringLiteral("/bus/usb/devices");
    for (const QString &entry : QDir(devices).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString device = canonical(devices + QLatin1Char('/') + entry);
        bool vendorOk = false, productOk = false;
        if (device.isEmpty() || attribute(device, "idVendor").toInt(&vendorOk, 16) != kVendor ||
            attribute(device, "idProduct").toInt(&productOk, 16) != kProduct || !vendorOk ||
            !productOk)
            continue;
        Found f;
        f.adapter.serial = attribute(device, "serial");
        f.adapter.description = attribute(device, "product");
        f.adapter.tty = ttyOf(device, sysfs_);
        f.bus = attribute(device, "busnum").toInt();
        f.address = attribute(device, "devnum").toInt();
        found.push_back(f);
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return std::tie(a.adapter.serial, a.bus, a.address) <
               std::tie(b.adapter.serial, b.bus, b.address);
    });
    return found;
}

std::vector<FtdiAdapter> LibFtdiBus::adapters()
{
    std::vector<FtdiAdapter> adapters;
    for (const Found &f : found())
        adapters.push_back(f.adapter);
    return adapters;
}

std::unique_ptr<FtdiDevice> LibFtdiBus::open(const QString &serial)
{
    const std::vector<Found> all = found();
    std::vector<Found> matching;
    std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
                 [&](const Found &f) { return f.adapter.serial == serial; });
    if (matching.empty())
        throw PortOpenError(str(S::FtdiSerialMissing).arg(serial, listed(all)));
    // Clones often share one serial number: opening "the" one could drive the wrong cable.
    if (matching.size() > 1)
        throw PortOpenError(str(S::FtdiSerialShared).arg(serial).arg(matching.size()));
    const Found &f = matching.front();
    const QString name = QStringLiteral("ftdi:") + serial;

    // libusb says only that the open failed; the device node says whether it was permission.
    const QByteArray node = QFile::encodeName(QStringLiteral("%1/%2/%3")
                                                  .arg(usbfs_)
                                                  .arg(f.bus, 3, 10, QLatin1Char('0'))
                                                  .arg(f.address, 3, 10, QLatin1Char('0')));
    if (access(node.constData(), F_OK) == 0 && access(node.constData(), R_OK | W_OK) != 0)
        throw PortOpenError(str(S::FtdiDenied).arg(name));

    ftdi_context *context = ftdi_new();
    if (!context)
        throw PortOpenError(str(S::PortOtherError).arg(name, QStringLiteral("ftdi_new")));
    // ftdi_sio lets go of the device for the session and takes it back at ftdi_usb_close.
    context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    const int opened = ftdi_usb_open_bus_addr(context, quint8(f.bus), quint8(f.address));
    if (opened < 0) {
        const QString why = QString::fromUtf8(ftdi_get_error_string(context));
        ftdi_free(context);
        if (opened == -5) // the interface could not be claimed: someone else has it
            throw PortOpenError(str(S::FtdiBusy).arg(name));
        throw PortOpenError(str(S::PortOtherError).arg(name, why));
    }
    return std::make_unique<LibFtdiDevice>(context);
}
