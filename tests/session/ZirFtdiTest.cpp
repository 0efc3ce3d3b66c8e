#include "link/LibFtdiBus.h"
#include "link/PortOpenError.h"
#include "resources/StringTable.h"
#include "session/ZirPorts.h"
#include "sim/PortFactory.h"
#include "tests/support/ZirBench.h"
#include "tests/files/FileTestHelpers.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const FtdiAdapter kCable{"A50285BI", "FT232R USB UART", "ttyUSB0"};
const FtdiAdapter kOther{"FTXK2C3D", "USB <-> Serial", "ttyUSB2"};
const FtdiAdapter kDetached{"FT0PEN01", "FT232R USB UART", ""}; // in bit-bang elsewhere

// zir on "ftdi:" ports of a fake bus, each opened adapter wired to the bench's chip.
void onAdapters(ZirBench &b, std::vector<FtdiAdapter> adapters)
{
    b.ftdiBus.setAdapters(std::move(adapters));
    b.environment.opener = nullptr;
    b.environment.ftdiLines = [&b](std::unique_ptr<FtdiDevice> device, Clock &) {
        return std::make_unique<HeldAdapterLines>(
            std::move(device),
            std::make_unique<BorrowedChip>(b.chip, b.signalAfter, b.dtr, b.rts, b.signalNumber));
    };
}

} // namespace

TEST(ZirFtdiPorts, eachNameFormFindsItsAdapterOrSaysWhyNot)
{
    QTemporaryDir links;
    // A name such as /dev/serial/by-id/usb-FTDI_...: a link to the tty.
    writeTestFile(links.filePath("ttyUSB2"), "");
    ASSERT_TRUE(QFile::link(links.filePath("ttyUSB2"), links.filePath("by-id")));
    const std::vector<FtdiAdapter> two = {kCable, kOther};
    const QString both = "ftdi:A50285BI, ftdi:FTXK2C3D";
    const struct
    {
        std::vector<FtdiAdapter> present;
        QString port;
        QString opens; // the serial number opened, or empty when refused with `error`
        QString error;
    } cases[] = {
        {{kCable}, "ftdi:", "A50285BI", {}},
        {two, "ftdi:FTXK2C3D", "FTXK2C3D", {}},
        {two, "ftdi:/dev/ttyUSB0", "A50285BI", {}},
        {two, "ftdi:" + links.filePath("by-id"), "FTXK2C3D", {}},
        {{}, "ftdi:", {}, str(S::FtdiNone)},
        {two, "ftdi:", {}, str(S::FtdiSeveral).arg(both, "ftdi:A50285BI")},
        {two, "ftdi:A50285B", {}, str(S::FtdiSerialMissing).arg("A50285B", both)},
        {{},
         "ftdi:A50285BI",
         {},
         str(S::FtdiSerialMissing).arg("A50285BI", str(S::FtdiNoneListed))},
        {two, "ftdi:/dev/ttyUSB1", {}, str(S::FtdiTtyNotAdapter).arg("/dev/ttyUSB1", both)},
        // Its kernel driver has let go of it: no tty leads there now.
        {{kDetached},
         "ftdi:/dev/ttyUSB0",
         {},
         str(S::FtdiTtyNotAdapter).arg("/dev/ttyUSB0", "ftdi:FT0PEN01")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        ZirBench b(ChipModel::ATmega8);
        onAdapters(b, c.present);

        const ZirResult run = b.zir({"test", "-P", c.port, "-p", "m8"});

        if (c.opens.isEmpty()) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "zir: " + c.error + '\n');
            EXPECT_EQ(b.ftdiBus.opened(), QStringList());
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(b.ftdiBus.opened(), QStringList{c.opens});
            EXPECT_EQ(b.ftdiBus.closed(), QStringList{c.opens});
        }
    }
}

TEST(ZirFtdiPorts, anAdapterThatCannotBeOpenedSaysTheBusCause)
{
    ZirBench b(ChipModel::ATmega8);
    onAdapters(b, {kCable});
    b.ftdiBus.refuseWith(str(S::FtdiBusy).arg("ftdi:A50285BI"));

    const ZirResult run = b.zir({"erase", "-P", "ftdi:", "-p", "m8"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zir: " + str(S::FtdiBusy).arg("ftdi:A50285BI") + '\n');
}

// Ctrl-C, SIGTERM and a chip that does not answer all end through the session's own unwinding:
// the lines go, and with them the adapter is given back to its kernel driver.
TEST(ZirFtdiPorts, everyEndGivesTheAdapterBack)
{
    const struct
    {
        int signal; // 0: none
        bool chipPresent;
        int exitCode;
    } cases[] = {{SIGINT, true, 130}, {SIGTERM, true, 143}, {0, false, 1}, {0, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        ZirBench b(ChipModel::ATmega8);
        onAdapters(b, {kCable});
        writeTestFile(b.file("in.bin"), QByteArray(3000, '\x5A'));
        if (c.signal) {
            b.signalAfter = 20000; // in the middle of the writing
            b.signalNumber = c.signal;
        }
        if (!c.chipPresent)
            b.chip.setNoChip(SimChip::NoChip::CtsClear);

        const ZirResult run =
            b.zir({"program", "-P", "ftdi:/dev/ttyUSB0", "-p", "m8", b.file("in.bin")});

        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.signal) {
            EXPECT_EQ(run.err, str(S::ZirInterrupted) + '\n');
        }
        EXPECT_EQ(b.ftdiBus.closed(), QStringList{"A50285BI"});
        EXPECT_FALSE(b.dtr); // the lines released first, as on a serial port
        EXPECT_TRUE(b.rts);
    }
}

TEST(ZirFtdiPorts, portsListsEachAdapterWithItsNameAndItsTty)
{
    ZirBench b(ChipModel::ATmega8);
    b.ftdiBus.setAdapters({kCable, kDetached});

    const ZirResult run = b.zir({"ports"});

    EXPECT_EQ(run.exitCode, 0);
    QStringList adapters;
    for (const QString &line : run.out.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("ftdi:"))
            adapters << line;
    }
    EXPECT_EQ(adapters,
              QStringList({"ftdi:A50285BI\t/dev/ttyUSB0\tFT232R USB UART\t-\t0403:6001\tlibftdi",
                           "ftdi:FT0PEN01\t-\tFT232R USB UART\t-\t0403:6001\tlibftdi"}));
    EXPECT_TRUE(b.ftdiBus.opened().isEmpty());
}

namespace {

// A sysfs tree as the kernel lays it out for USB serial adapters: each device's folder with
// its attributes, the bus's and the tty class's links into it.
struct FakeSysfs
{
    void device(const QString &name, const char *vendor, const char *product, const QString &serial,
                const QString &tty, int bus, int address)
    {
        const QString folder = root.filePath("devices/pci0000:00/usb1/" + name);
        const QString interface = folder + '/' + name + ":1.0";
        QDir().mkpath(interface);
        writeTestFile(folder + "/idVendor", QByteArray(vendor) + '\n');
        writeTestFile(folder + "/idProduct", QByteArray(product) + '\n');
        if (!serial.isEmpty())
            writeTestFile(folder + "/serial", serial.toUtf8() + '\n');
        writeTestFile(folder + "/product", "FT232R USB UART\n");
        writeTestFile(folder + "/busnum", QByteArray::number(bus) + '\n');
        writeTestFile(folder + "/devnum", QByteArray::number(address) + '\n');
        QDir().mkpath(root.filePath("bus/usb/devices"));
        QFile::link(folder, root.filePath("bus/usb/devices/" + name));
        QFile::link(interface, root.filePath("bus/usb/devices/" + name + ":1.0"));
        if (tty.isEmpty())
            return;
        const QString port = interface + '/' + tty;
        QDir().mkpath(port + "/tty/" + tty);
        QFile::link(port, port + "/tty/" + tty + "/device");
        QDir().mkpath(root.filePath("class/tty"));
        QFile::link(port + "/tty/" + tty, root.filePath("class/tty/" + tty));
    }

    QTemporaryDir root;
};

} // namespace

TEST(LibFtdiBus, findsEachFt232rWithItsSerialProductAndTtyInSysfs)
{
    FakeSysfs sys;
    sys.device("1-2", "0403", "6001", "A50285BI", "ttyUSB1", 1, 7);
    sys.device("1-3", "1a86", "7523", "", "ttyUSB0", 1, 8);        // a CH340
    sys.device("1-4", "0403", "6010", "FT2232X", "ttyUSB2", 1, 9); // an FT2232
    sys.device("1-5", "0403", "6001", "FT0PEN01", "", 1, 10);      // held in bit-bang
    LibFtdiBus bus(sys.root.path(), sys.root.filePath("no-usbfs"));

    const std::vector<LibFtdiBus::Found> found = bus.found();

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].adapter.serial, "A50285BI");
    EXPECT_EQ(found[0].adapter.description, "FT232R USB UART");
    EXPECT_EQ(found[0].adapter.tty, "ttyUSB1");
    EXPECT_EQ(found[0].bus, 1);
    EXPECT_EQ(found[0].address, 7);
    EXPECT_EQ(found[1].adapter.serial, "FT0PEN01");
    EXPECT_EQ(found[1].adapter.tty, "");
    // ftdi:/dev/ttyUSB1 is the adapter's; the CH340's tty is no FT232R.
    EXPECT_EQ(findFtdiAdapter("ftdi:/dev/ttyUSB1", bus).serial, "A50285BI");
    EXPECT_THROW(findFtdiAdapter("ftdi:/dev/ttyUSB0", bus), PortOpenError);
}

TEST(LibFtdiBus, refusesASerialNumberAbsentOrSharedBeforeTouchingTheUsb)
{
    FakeSysfs sys;
    sys.device("1-2", "0403", "6001", "A50285BI", "ttyUSB0", 1, 7);
    sys.device("1-3", "0403", "6001", "CLONE001", "ttyUSB1", 1, 8);
    sys.device("1-4", "0403", "6001", "CLONE001", "ttyUSB2", 1, 9);
    LibFtdiBus bus(sys.root.path(), sys.root.filePath("no-usbfs"));
    const QString present = "ftdi:A50285BI, ftdi:CLONE001, ftdi:CLONE001";
    const struct
    {
        QString serial;
        QString cause;
    } cases[] = {
        {"B", str(S::FtdiSerialMissing).arg("B", present)},
        {"CLONE001", str(S::FtdiSerialShared).arg("CLONE001").arg(2)},
    };
    for (const auto &c : cases) {
        try {
            bus.open(c.serial);
            ADD_FAILURE() << "opened " << c.serial.toStdString();
        } catch (const PortOpenError &e) {
            EXPECT_EQ(e.cause(), c.cause);
        }
    }
}

// An adapter pulled out while bit-bang starts: the port did not open, and zir says so as for
// any port, instead of a bare library error.
TEST(ZirFtdiPorts, aRequestFailingWhileBitBangStartsIsAPortThatDidNotOpen)
{
    ZirBench b(ChipModel::AT89S52);
    b.environment.opener = nullptr;
    const QString port = "sim:s52+ft232r+usb-fail=3";

    const ZirResult run = b.zir({"test", "-P", port, "-p", "s52"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zir: " + str(S::PortOtherError).arg(port, "LIBUSB_ERROR_NO_DEVICE") + '\n');
}
