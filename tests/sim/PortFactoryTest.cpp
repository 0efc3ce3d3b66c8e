#include "sim/PortFactory.h"
#include "link/FtdiLines.h"
#include "link/Link.h"
#include "link/PortOpenError.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "sim/PersistentChip.h"
#include "sim/SimStateFile.h"
#include "sim/VirtualClock.h"
#include "tests/support/FakeWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The cause openPort gives for a port it cannot open; empty when it opened.
QString openFailure(const QString &name, Clock &clock)
{
    try {
        return openPort(name, clock) ? QString() : QStringLiteral("no lines");
    } catch (const PortOpenError &e) {
        return e.cause();
    }
}

// A link on ports made by openPort, as the program makes them.
struct Host
{
    explicit Host(int targetCode)
    {
        state.targetCode = targetCode;
        state.timing.writeDelayMs = 1;
    }
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    Link link{state, clock, window, [this](const QString &name) { return openPort(name, clock); }};
};

// Every name -p takes for a part with a simulated chip, in the part table's order.
const QString kSimulatedNames =
    QStringLiteral("s8252, at89s8252, 89s8252, s8253, at89s8253, 89s8253, s53, at89s53, 89s53, "
                   "s52, at89s52, 89s52, s51, at89s51, 89s51, atmega8, m8, atmega8515, m8515, "
                   "atmega8535, m8535");

} // namespace

TEST(SimPortName, opensEachChipByItsCommandLineName)
{
    const struct
    {
        const char *name;
        ChipModel model;
    } cases[] = {
        {"sim:s8252", ChipModel::AT89S8252},
        {"sim:s8253", ChipModel::AT89S8253},
        {"sim:s53", ChipModel::AT89S53},
        {"sim:s52", ChipModel::AT89S52},
        {"sim:s51", ChipModel::AT89S51},
        {"sim:atmega8", ChipModel::ATmega8},
        {"sim:atmega8515", ChipModel::ATmega8515},
        {"sim:atmega8535", ChipModel::ATmega8535},
        // The other names -p takes, without case as -p compares them.
        {"sim:at89s52", ChipModel::AT89S52},
        {"sim:89s8253", ChipModel::AT89S8253},
        {"sim:S52", ChipModel::AT89S52},
        {"sim:m8", ChipModel::ATmega8},
        {"sim:M8515", ChipModel::ATmega8515},
        {"sim:at89s51+slow-output=25us", ChipModel::AT89S51},
    };
    VirtualClock clock;
    for (const auto &c : cases) {
        std::unique_ptr<SerialLines> port = openPort(QString::fromLatin1(c.name), clock);
        auto *chip = dynamic_cast<SimChip *>(port.get());
        ASSERT_NE(chip, nullptr) << c.name;
        EXPECT_EQ(chip->model(), c.model) << c.name;
    }
}

TEST(SimPortName, refusesMalformedNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chip.sim"));
    const QString names[] = {
        QStringLiteral("sim:"),
        QStringLiteral("sim:auto"),
        QStringLiteral("sim:s52x"),
        QStringLiteral("sim: s52"),
        QStringLiteral("sim:s52 "),
        QStringLiteral("sim::") + file,
        QStringLiteral("sim:s52:"),
        QStringLiteral("sim:s52:") + file + QStringLiteral(":x"),
        QStringLiteral("sim:s52::") + file,
    };
    VirtualClock clock;
    for (const QString &name : names)
        EXPECT_EQ(openFailure(name, clock), str(S::SimPortMalformed).arg(name, kSimulatedNames));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(SimPortName, takesChipOptionsAfterPlusSignsAndRefusesWhatItDoesNotKnow)
{
    const struct
    {
        const char *name;
        S reason;
        const char *subject;
    } refused[] = {
        {"sim:s52+bogus", S::SimOptionUnknown, "bogus"},
        {"sim:s52+", S::SimOptionUnknown, ""},
        {"sim:s52+slow-output", S::SimOptionNeedsValue, "slow-output"},
        {"sim:s52+slow-output=fast", S::SimOptionBadValue, "slow-output=fast"},
        {"sim:s52+slow-output=25", S::SimOptionBadValue, "slow-output=25"}, // no unit
        {"sim:s52+slow-output=-5us", S::SimOptionBadValue, "slow-output=-5us"},
        {"sim:s52+reverse-phase=1", S::SimOptionTakesNoValue, "reverse-phase"},
        {"sim:s52+cts-lag", S::SimOptionNeedsValue, "cts-lag"},
        {"sim:s52+miso-low=1", S::SimOptionTakesNoValue, "miso-low"},
        {"sim:s52+loose-contact", S::SimOptionNeedsValue, "loose-contact"},
        {"sim:s52+stray-write", S::SimOptionNeedsValue, "stray-write"},
        {"sim:s52+stray-write=2ms", S::SimOptionBadValue, "stray-write=2ms"},
        {"sim:atmega8+stale-page-buffer=0x100", S::SimOptionBadValue, "stale-page-buffer=0x100"},
    };
    VirtualClock clock;
    for (const auto &c : refused) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(
            openFailure(name, clock),
            str(S::SimOptionRefused)
                .arg(name, str(c.reason).arg(QLatin1String(c.subject)),
                     QStringLiteral(
                         "slow-output=<duração>, line-call=<duração>, "
                         "cts-read=<duração>, cts-lag=<duração>, held-up=<duração>, reverse-phase, "
                         "byte-write=<duração>, miso-low, miso-high, bridged, "
                         "no-clock, extra-edge, loose-contact=<duração>, "
                         "stray-write=<número>, stale-page-buffer=<número>, ft232r, "
                         "usb-call=<duração>, usb-fail=<número>")))
            << c.name;
    }

    // The options belong to the chip, not to the state file's name, and reach the chip.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m8.sim"));
    Host host(6);
    ASSERT_TRUE(
        host.link.OpenSerialPort(QStringLiteral("sim:atmega8+slow-output=0.025ms:") + path));
    EXPECT_TRUE(QFile::exists(path));
    host.link.EnterProgrammingMode();
    host.state.timing.halfClockUs = 5;
    EXPECT_FALSE(host.link.CheckSignature());
    host.state.timing.halfClockUs = 30;
    EXPECT_TRUE(host.link.CheckSignature());

    // Several options, each with its own effect: the second byte write lands on the first
    // byte, and a page written without loads takes the stale buffer.
    Host eeprom(6);
    eeprom.state.timing.megaEepromWriteDelayMs = 12;
    ASSERT_TRUE(eeprom.link.OpenSerialPort(
        QStringLiteral("sim:atmega8+stray-write=2+stale-page-buffer=0")));
    eeprom.link.EnterProgrammingMode();
    eeprom.link.WriteTargetByte(0x10, 0x11);
    eeprom.link.WriteTargetByte(0x11, 0x22);
    EXPECT_EQ(eeprom.link.ReadTargetByte(0x10), 0x22);
    EXPECT_EQ(eeprom.link.ReadTargetByte(0x11), 0xFF);
    eeprom.state.targetCode = 7;
    eeprom.link.sendInstruction(instructionsFor(7).pageWrite, 0x40);
    eeprom.clock.sleepMs(10);
    EXPECT_EQ(eeprom.link.ReadTargetByte(0x40), 0x00);
    EXPECT_EQ(eeprom.link.ReadTargetByte(0x7F), 0x00);
    EXPECT_EQ(eeprom.link.ReadTargetByte(0x80), 0xFF);
}

TEST(SimStateFile, keepsMemoriesLockAndFusesAcrossTwoOpens)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("sim:atmega8:") + dir.filePath(QStringLiteral("m8.sim"));
    {
        Host host(6);
        host.state.timing.megaEepromWriteDelayMs = 12;
        ASSERT_TRUE(host.link.OpenSerialPort(name));
        host.link.EnterProgrammingMode();
        ASSERT_TRUE(host.link.ConnectTarget());
        host.link.WriteTargetByte(0x1FF, 0x5A);
        host.link.sendInstruction({4,
                                   {{Field::Const, 0xAC},
                                    {Field::Const, 0xA0},
                                    {Field::Const, 0x00},
                                    {Field::Const, 0xE4}}});
        host.link.ReleaseLines();
        host.link.closeSerialPort();
    }
    Host host(6);
    ASSERT_TRUE(host.link.OpenSerialPort(name));
    auto *port = dynamic_cast<PersistentChip *>(host.link.port());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(quint8(port->chip().eeprom()[0x1FF]), 0x5A);
    EXPECT_EQ(port->chip().fuseLow(), 0xE4);
    host.link.EnterProgrammingMode();
    ASSERT_TRUE(host.link.ConnectTarget());
    EXPECT_EQ(host.link.ReadTargetByte(0x1FF), 0x5A);
    EXPECT_EQ(host.link.ReadTargetByte(0x1FE), 0xFF);
    // Only the state file is left behind: saves go through a renamed temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("m8.sim")});
}

TEST(SimStateFile, writesChangesBackWhileThePortStaysOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s52.sim"));
    Host host(3);
    ASSERT_TRUE(host.link.OpenSerialPort(QStringLiteral("sim:s52:") + path));
    const QByteArray fresh = readFile(path);
    ASSERT_FALSE(fresh.isEmpty()); // created at open
    host.link.EnterProgrammingMode();
    host.link.WriteTargetByte(0x10, 0x00);
    host.clock.sleepMs(1000);
    host.link.WriteTargetByte(0x11, 0x00);
    SimChip saved(ChipModel::AT89S52, host.clock);
    ASSERT_TRUE(SimStateFile::decode(readFile(path), saved));
    EXPECT_EQ(quint8(saved.flash()[0x10]), 0x00);
    EXPECT_EQ(quint8(saved.flash()[0x12]), 0xFF);
}

TEST(SimStateFile, refusesAFileThatIsCorruptUnreadableOrAnotherChips)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chip.sim"));
    VirtualClock clock;
    SimChip chip(ChipModel::AT89S8253, clock);
    chip.eeprom()[5] = 0x12;
    const QByteArray good = SimStateFile::encode(chip);

    writeFile(path, good);
    EXPECT_EQ(openFailure(QStringLiteral("sim:s8253:") + path, clock), QString());

    QByteArray flipped = good;
    flipped[100] = char(flipped[100] ^ 0x01);
    const QByteArray corrupt[] = {flipped, good.left(good.size() - 1), good + 'x', QByteArray()};
    for (const QByteArray &data : corrupt) {
        writeFile(path, data);
        EXPECT_EQ(openFailure(QStringLiteral("sim:s8253:") + path, clock),
                  str(S::SimStateCorrupt).arg(path))
            << data.size();
        EXPECT_EQ(readFile(path), data); // a refused file is left as it was
    }
    writeFile(path, good);
    EXPECT_EQ(
        openFailure(QStringLiteral("sim:s8252:") + path, clock),
        str(S::SimStateOtherChip).arg(path, QStringLiteral("s8253"), QStringLiteral("s8252")));
    EXPECT_EQ(readFile(path), good);
    // A folder cannot be read as a file, nor a file made where no folder is.
    EXPECT_TRUE(openFailure(QStringLiteral("sim:s8253:") + dir.path(), clock)
                    .startsWith(str(S::SimStateUnreadable).arg(dir.path(), QString())));
    const QString nowhere = dir.filePath(QStringLiteral("no/such.sim"));
    EXPECT_TRUE(openFailure(QStringLiteral("sim:s8253:") + nowhere, clock)
                    .startsWith(str(S::SimStateNotCreated).arg(nowhere, QString())));
}

// "+ft232r" puts the chip behind a simulated FT232R, reached through the FT232R's lines: every
// line call is a one-step transfer, a write and a read, each taking `usb-call`; `usb-fail`
// pulls the adapter out at its nth request. The device counts into what the caller gives.
TEST(SimPortName, takesAChipBehindAnFt232rWithTheCostOfItsUsbRequests)
{
    const struct
    {
        const char *name;
        qint64 usbCallNs;
    } cases[] = {{"sim:s52+ft232r", 1000000}, {"sim:atmega8+ft232r+usb-call=3ms", 3000000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        SimFt232r::Counts counts;
        std::unique_ptr<SerialLines> port = openPort(QLatin1String(c.name), clock, &counts);
        ASSERT_TRUE(dynamic_cast<FtdiLines *>(port.get()));
        const int calls = counts.usbCalls;
        const qint64 start = clock.nowNs();
        port->setDtr(true);
        EXPECT_EQ(counts.usbCalls - calls, 2);
        EXPECT_EQ(clock.nowNs() - start, 2 * c.usbCallNs);
        port.reset();
        EXPECT_EQ(counts.closes, 1);
    }
    VirtualClock clock;
    SimFt232r::Counts counts;
    std::unique_ptr<SerialLines> port =
        openPort(QStringLiteral("sim:s52+ft232r+usb-fail=20"), clock, &counts);
    EXPECT_THROW(for (int i = 0; i < 20; ++i) port->cts(), PortLost);
    EXPECT_EQ(counts.usbCalls, 20);
}
