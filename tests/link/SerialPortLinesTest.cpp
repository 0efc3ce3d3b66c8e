#include "link/SerialPortLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(SerialPortLines, mapsComNamesAndPassesOthersOn)
{
    const std::pair<const char *, const char *> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"COM0", "COM0"},
        {"com1", "com1"},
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

TEST(SerialPortLines, aPortThatCannotBeOpenedGivesNoLines)
{
    QTemporaryDir dir;
    EXPECT_EQ(SerialPortLines::open(dir.filePath(QStringLiteral("no-such-port"))), nullptr);
    // A plain file is no serial port either.
    EXPECT_EQ(SerialPortLines::open(dir.path()), nullptr);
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
