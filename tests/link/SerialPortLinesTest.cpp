#include "link/SerialPortLines.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
