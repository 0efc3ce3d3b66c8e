#include "link/SerialPortLines.h"
#include "link/PortOpenError.h"
#include "resources/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

TEST(SerialPortLines, mapsComNamesAndPassesOthersOn)
{
    const std::pair<const char *, const char *> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"COM0", "COM0"},
        // Port names are case-insensitive where COMn comes from.
        {"com1", "/dev/ttyS0"},
        {"Com2", "/dev/ttyS1"},
        {"COM1 ", "COM1 "},
        {"ttyUSB0", "ttyUSB0"},
        {"/dev/ttyACM3", "/dev/ttyACM3"},
        {"", ""},
    };
    for (const auto &[given, system] : cases)
        EXPECT_EQ(SerialPortLines::systemPortName(QString::fromLatin1(given)),
                  QString::fromLatin1(system))
            << given;
}

// The cause a port that cannot be opened reports, or an empty text when it opened.
QString openFailure(const QString &name)
{
    try {
        SerialPortLines::open(name);
    } catch (const PortOpenError &e) {
        return e.cause();
    }
    return QString();
}

TEST(SerialPortLines, aPortThatCannotBeOpenedSaysWhyAndWhatToDo)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-port"));
    const QStringList present = SerialPortLines::presentPorts();
    EXPECT_EQ(openFailure(missing),
              str(S::PortMissing)
                  .arg(missing, present.isEmpty() ? str(S::PortNoneListed)
                                                  : present.join(QLatin1String(", "))));
    // A folder or a plain file is no serial port either: the system's own text says so.
    const QString file = dir.filePath(QStringLiteral("plain"));
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString &name : {dir.path(), file}) {
        const QString cause = openFailure(name);
        const QString start = str(S::PortOtherError).arg(name, QString());
        EXPECT_TRUE(cause.startsWith(start)) << cause.toStdString();
        EXPECT_GT(cause.size(), start.size() + 3) << cause.toStdString();
    }
}

TEST(SerialPortLines, aPortHeldByAnotherOpenIsBusy)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    {
        std::unique_ptr<SerialPortLines> first = SerialPortLines::open(slave);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(openFailure(slave), str(S::PortBusy).arg(slave));
    }
    // Free again once the first holder let go.
    EXPECT_EQ(openFailure(slave), QString());
    close(master);
}

TEST(SerialPortLines, namesTheGroupOnlyWhereJoiningItWouldOpenThePort)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ttyFake"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(SerialPortLines::missingGroup(file), QString()); // ours to open
    EXPECT_EQ(SerialPortLines::missingGroup(dir.filePath(QStringLiteral("none"))), QString());
    EXPECT_EQ(SerialPortLines::missingGroup(QStringLiteral("sim:atmega8")), QString());
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens every device";

    // Like a port of group dialout for a user outside it.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadGroup | QFile::WriteGroup));
    const QString group = QString::fromLocal8Bit(getgrgid(getegid())->gr_name);
    EXPECT_EQ(SerialPortLines::missingGroup(file), group);
    // A group that may not write it either would not help.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadGroup));
    EXPECT_EQ(SerialPortLines::missingGroup(file), QString());
}

// `zir ports` names each port's driver from sysfs: the module where the driver is one, the
// driver itself where it is built in, and the hardware's driver rather than the "port" of the
// serial-base bus newer kernels put in between.
TEST(SerialPortLines, namesThePortsDriverFromSysfsWithoutOpeningIt)
{
    QTemporaryDir sys;
    const QDir root(sys.path());
    const auto dir = [&](const QString &path) { ASSERT_TRUE(root.mkpath(path)); };
    // A link at `path` to `target`, both from the root.
    const auto link = [&](const QString &path, const QString &target) {
        dir(QFileInfo(path).path());
        ASSERT_TRUE(QFile::link(root.filePath(target), root.filePath(path)));
    };
    dir("module/ch341");
    dir("bus/usb-serial/drivers/ch341-uart");
    link("bus/usb-serial/drivers/ch341-uart/module", "module/ch341");
    dir("devices/usb1/1-1/ttyUSB0");
    link("devices/usb1/1-1/ttyUSB0/driver", "bus/usb-serial/drivers/ch341-uart");
    link("devices/usb1/1-1/ttyUSB0/subsystem", "bus/usb-serial");
    link("class/tty/ttyUSB0/device", "devices/usb1/1-1/ttyUSB0");

    dir("bus/serial-base/drivers/port");
    dir("bus/serial-base/drivers/ctrl");
    dir("bus/pnp/drivers/serial");
    dir("devices/pnp0/00:00/00:00:0/00:00:0.0");
    link("devices/pnp0/00:00/00:00:0/00:00:0.0/driver", "bus/serial-base/drivers/port");
    link("devices/pnp0/00:00/00:00:0/00:00:0.0/subsystem", "bus/serial-base");
    link("devices/pnp0/00:00/00:00:0/driver", "bus/serial-base/drivers/ctrl");
    link("devices/pnp0/00:00/00:00:0/subsystem", "bus/serial-base");
    link("devices/pnp0/00:00/driver", "bus/pnp/drivers/serial");
    link("devices/pnp0/00:00/subsystem", "bus/pnp");
    link("class/tty/ttyS0/device", "devices/pnp0/00:00/00:00:0/00:00:0.0");

    dir("bus/platform/drivers/serial8250");
    dir("devices/platform/serial8250");
    link("devices/platform/serial8250/driver", "bus/platform/drivers/serial8250");
    link("devices/platform/serial8250/subsystem", "bus/platform");
    link("class/tty/ttyS1/device", "devices/platform/serial8250");
    dir("class/tty/tty1"); // a virtual console: no device

    const struct
    {
        const char *port;
        const char *driver;
    } cases[] = {
        {"ttyUSB0", "ch341"},
        {"/dev/ttyUSB0", "ch341"},
        {"ttyS0", "serial"},
        {"COM2", "serial8250"},
        {"tty1", ""},
        {"ttyACM7", ""},
        {"sim:s52+cts-lag=2ms", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SerialPortLines::driverName(QLatin1String(c.port), sys.path()),
                  QLatin1String(c.driver))
            << c.port;
}
