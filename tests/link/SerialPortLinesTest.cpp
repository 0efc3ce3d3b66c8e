#include "link/SerialPortLines.h"
#include "link/PortOpenError.h"
#include "resources/StringTable.h"

#include <QFile>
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
