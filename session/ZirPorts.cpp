#include "session/ZirPorts.h"

#include "link/FtdiLines.h"
#include "link/LibFtdiBus.h"
#include "link/PortOpenError.h"
#include "resources/StringTable.h"
#include "session/ZirEnvironment.h"
#include "sim/PortFactory.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const QLatin1String kPrefix("ftdi:");

QString listed(const std::vector<FtdiAdapter> &adapters)
{
    QStringList names;
    for (const FtdiAdapter &adapter : adapters)
        names << ftdiPortName(adapter);
    return names.isEmpty() ? str(S::FtdiNoneListed) : names.join(QLatin1String(", "));
}

// "ttyUSB0" for /dev/ttyUSB0 and for a link to it, such as one in /dev/serial/by-id.
QString ttyName(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return QFileInfo(resolved.isEmpty() ? path : resolved).fileName();
}

// The bus zir uses: the one it was given, else libftdi on this system.
template <typename Use> auto onBus(const ZirEnvironment &environment, Use &&use)
{
    if (environment.ftdiBus)
        return use(*environment.ftdiBus);
    LibFtdiBus system;
    return use(system);
}

} // namespace

bool isFtdiPortName(const QString &name)
{
    return name.startsWith(kPrefix);
}

QString ftdiPortName(const FtdiAdapter &adapter)
{
    if (adapter.serial.isEmpty() && !adapter.tty.isEmpty())
        return kPrefix + QStringLiteral("/dev/") + adapter.tty;
    return kPrefix + adapter.serial;
}

FtdiAdapter findFtdiAdapter(const QString &name, FtdiBus &bus)
{
    const QString wanted = name.mid(kPrefix.size());
    const std::vector<FtdiAdapter> adapters = bus.adapters();
    if (wanted.isEmpty()) {
        if (adapters.empty())
            throw PortOpenError(str(S::FtdiNone));
        if (adapters.size() > 1)
            throw PortOpenError(
                str(S::FtdiSeveral).arg(listed(adapters), ftdiPortName(adapters.front())));
        return adapters.front();
    }
    // A serial number never starts with '/': this is a tty the kernel's driver made.
    if (wanted.startsWith(QLatin1Char('/'))) {
        const QString tty = ttyName(wanted);
        for (const FtdiAdapter &adapter : adapters) {
            if (!adapter.tty.isEmpty() && adapter.tty == tty)
                return adapter;
        }
        throw PortOpenError(str(S::FtdiTtyNotAdapter).arg(wanted, listed(adapters)));
    }
    for (const FtdiAdapter &adapter : adapters) {
        if (adapter.serial == wanted)
            return adapter;
    }
    throw PortOpenError(str(S::FtdiSerialMissing).arg(wanted, listed(adapters)));
}

std::vector<FtdiAdapter> ftdiAdapters(const ZirEnvironment &environment)
{
    return onBus(environment, [](FtdiBus &bus) { return bus.adapters(); });
}

std::unique_ptr<SerialLines> openZirPort(const QString &name, Clock &clock,
                                         const ZirEnvironment &environment)
{
    if (!isFtdiPortName(name))
        return openPort(name, clock);
    std::unique_ptr<FtdiDevice> device = onBus(
        environment, [&](FtdiBus &bus) { return bus.open(findFtdiAdapter(name, bus).serial); });
    return environment.ftdiLines ? environment.ftdiLines(std::move(device), clock)
                                 : openFtdiLines(std::move(device), clock);
}

QString zirPortIdentity(const QString &name, const ZirEnvironment &environment)
{
    if (isFtdiPortName(name)) {
        return onBus(environment, [&](FtdiBus &bus) {
            try {
                return ftdiPortName(findFtdiAdapter(name, bus));
            } catch (const PortOpenError &) {
                return name; // refused when it is opened
            }
        });
    }
    // The tty of an adapter is the adapter: ftdi_sio lets go of it when bit-bang starts.
    const QString identity = portIdentity(name);
    if (!identity.startsWith(QLatin1String("/dev/")))
        return identity;
    return onBus(environment, [&](FtdiBus &bus) {
        const QString tty = QFileInfo(identity).fileName();
        for (const FtdiAdapter &adapter : bus.adapters()) {
            if (adapter.tty == tty)
                return ftdiPortName(adapter);
        }
        return identity;
    });
}
