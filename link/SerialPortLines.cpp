#include "SerialPortLines.h"

#include "PortOpenError.h"
#include "resources/StringTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void lost()
{
    throw PortLost(std::strerror(errno));
}

// Where QSerialPort looks for a port name: a path as it is, a short name under /dev.
QString deviceLocation(const QString &systemName)
{
    const bool path = systemName.startsWith(QLatin1Char('/')) ||
                      systemName.startsWith(QLatin1String("./")) ||
                      systemName.startsWith(QLatin1String("../"));
    return path ? systemName : QStringLiteral("/dev/") + systemName;
}

QString groupName(gid_t gid)
{
    const group *entry = getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// QSerialPort reports a device it may not open and one held by another program (its lock
// file, TIOCEXCL, EBUSY) with the same error; the device itself tells them apart.
QString openFailureCause(const QString &name, const QSerialPort &port)
{
    const QByteArray location = QFile::encodeName(deviceLocation(port.portName()));
    struct stat info;
    const bool exists = stat(location.constData(), &info) == 0;
    if (!exists && (errno == ENOENT || errno == ENOTDIR)) {
        const QStringList present = SerialPortLines::presentPorts();
        return str(S::PortMissing)
            .arg(name,
                 present.isEmpty() ? str(S::PortNoneListed) : present.join(QLatin1String(", ")));
    }
    if (exists && access(location.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        const QString group = SerialPortLines::missingGroup(name);
        return group.isEmpty() ? str(S::PortDeniedToGroup).arg(name, groupName(info.st_gid))
                               : str(S::PortDenied).arg(name, group);
    }
    if (port.error() == QSerialPort::PermissionError)
        return str(S::PortBusy).arg(name);
    return str(S::PortOtherError).arg(name, port.errorString());
}

} // namespace

std::unique_ptr<SerialPortLines> SerialPortLines::open(const QString &name)
{
    std::unique_ptr<SerialPortLines> lines(new SerialPortLines);
    QSerialPort &port = lines->port_;
    port.setPortName(systemPortName(name));
    if (!port.open(QIODevice::ReadWrite))
        throw PortOpenError(openFailureCause(name, port));
    const bool configured = port.setBaudRate(115200) && port.setDataBits(QSerialPort::Data8) &&
                            port.setParity(QSerialPort::NoParity) &&
                            port.setStopBits(QSerialPort::OneStop) &&
                            port.setFlowControl(QSerialPort::NoFlowControl);
    lines->fd_ = int(port.handle());
    if (!configured || lines->fd_ < 0)
        throw PortOpenError(str(S::PortOtherError).arg(name, port.errorString()));
    return lines;
}

QStringList SerialPortLines::presentPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    names.sort();
    return names;
}

QString SerialPortLines::systemPortName(const QString &name)
{
    // Where COMn comes from, port names are case-insensitive.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return name;
}

QString SerialPortLines::missingGroup(const QString &name)
{
    QString path = systemPortName(name);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QStringLiteral("/dev/")); // Qt's short names: "ttyUSB0"
    const QByteArray native = QFile::encodeName(path);
    struct stat info = {};
    if (::access(native.constData(), R_OK | W_OK) == 0 || errno != EACCES ||
        ::stat(native.constData(), &info) != 0)
        return {};
    const mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    if ((info.st_mode & groupReadWrite) != groupReadWrite)
        return {};
    const group *owner = ::getgrgid(info.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
}

QString SerialPortLines::driverName(const QString &name, const QString &sysfs)
{
    // A link such as /dev/serial/by-id/... names the device it points at.
    const QFileInfo node(deviceLocation(systemPortName(name)));
    const QString resolved = node.canonicalFilePath();
    const QString base = resolved.isEmpty() ? node.fileName() : QFileInfo(resolved).fileName();
    const QString root = QFileInfo(sysfs).canonicalFilePath();
    if (base.isEmpty() || root.isEmpty())
        return {};
    const auto canonical = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };
    // Newer kernels put each port on a "serial-base" bus whose drivers ("port", "ctrl") are the
    // same for every port: the hardware's own driver is further up.
    QString device =
        canonical(root + QStringLiteral("/class/tty/") + base + QStringLiteral("/device"));
    while (!device.isEmpty() && device.startsWith(root + QLatin1Char('/'))) {
        const QString driver = canonical(device + QStringLiteral("/driver"));
        const QString bus = QFileInfo(canonical(device + QStringLiteral("/subsystem"))).fileName();
        if (!driver.isEmpty() && bus != QLatin1String("serial-base")) {
            const QString module = canonical(driver + QStringLiteral("/module"));
            return QFileInfo(module.isEmpty() ? driver : module).fileName();
        }
        device = QFileInfo(device).path();
    }
    return {};
}

void SerialPortLines::setLine(int line, bool asserted)
{
    if (ioctl(fd_, asserted ? TIOCMBIS : TIOCMBIC, &line) != 0)
        lost();
}

void SerialPortLines::setDtr(bool asserted)
{
    setLine(TIOCM_DTR, asserted);
}

void SerialPortLines::setRts(bool asserted)
{
    setLine(TIOCM_RTS, asserted);
}

bool SerialPortLines::cts()
{
    int status = 0;
    if (ioctl(fd_, TIOCMGET, &status) != 0)
        lost();
    return (status & TIOCM_CTS) != 0;
}
