#include "SerialPortLines.h"

#include <QFile>
#include <QRegularExpression>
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

} // namespace

std::unique_ptr<SerialPortLines> SerialPortLines::open(const QString &name)
{
    std::unique_ptr<SerialPortLines> lines(new SerialPortLines);
    QSerialPort &port = lines->port_;
    port.setPortName(systemPortName(name));
    if (!port.open(QIODevice::ReadWrite))
        return nullptr;
    const bool configured = port.setBaudRate(115200) && port.setDataBits(QSerialPort::Data8) &&
                            port.setParity(QSerialPort::NoParity) &&
                            port.setStopBits(QSerialPort::OneStop) &&
                            port.setFlowControl(QSerialPort::NoFlowControl);
    lines->fd_ = int(port.handle());
    if (!configured || lines->fd_ < 0)
        return nullptr;
    return lines;
}

QString SerialPortLines::systemPortName(const QString &name)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"));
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
