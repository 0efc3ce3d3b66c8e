#include "FormBench.h"
#include "app/SettingsFile.h"
#include "resources/StringTable.h"

#include "tests/files/FileTestHelpers.h"
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString expectedWriteError(const QString &path)
{
    return QStringLiteral("Unable to write to ") + path;
}

} // namespace

TEST(SettingsFile, liesBesideTheExecutableWithIniForItsExtension)
{
    EXPECT_EQ(SettingsFile::besideExecutable(QStringLiteral("/opt/zir/Pelko")),
              QStringLiteral("/opt/zir/Pelko.ini"));
    EXPECT_EQ(SettingsFile::besideExecutable(QStringLiteral("/opt/zir/Pelko.exe")),
              QStringLiteral("/opt/zir/Pelko.ini"));
    EXPECT_EQ(SettingsFile::besideExecutable(QStringLiteral("/opt/my.zir/a.b.exe")),
              QStringLiteral("/opt/my.zir/a.b.ini"));
}

TEST(SettingsFile, readsChipAndPortWithTheirDefaultsFromAnyHandWrittenFile)
{
    struct Case
    {
        QByteArray content;
        int chip;
        QString port;
    };
    const Case cases[] = {
        {"", 0, "COM1"},
        {"[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n", 5, "sim:atmega8"},
        {"[CONFIG]\nCHIP=abc\n", 0, "COM1"},
        {"[CONFIG]\nCHIP=3x\n", 0, "COM1"},
        {"[CONFIG]\nCHIP=\n", 0, "COM1"},
        {"[CONFIG]\nCHIP=-1\n", -1, "COM1"},
        {"[CONFIG]\nCHIP=9\n", 9, "COM1"},
        {"[CONFIG]\nCHIP = 4 \n", 4, "COM1"},
        {"[OTHER]\nCHIP=4\nPORTA=COM3\n", 0, "COM1"},
        {"[CONFIG]\nPORTA=sim:s53:/tmp/a,b.state\n", 0, "sim:s53:/tmp/a,b.state"},
        {"[CONFIG]\nPORTA=/dev/ttyUSB1\n", 0, "/dev/ttyUSB1"},
        // Written by hand: any case, CR LF, comments, blanks, a byte order mark.
        {"[config]\nchip=4\nporta=sim:s51\n", 4, "sim:s51"},
        {"[Config]\r\nChip=3\r\nPorta=/dev/ttyUSB0\r\n", 3, "/dev/ttyUSB0"},
        {"; mine\n[ CONFIG ]\n# the chip\n  CHIP = 2\n", 2, "COM1"},
        {"\xef\xbb\xbf[CONFIG]\nCHIP=1\n", 1, "COM1"},
        // A key given twice: the last one counts, as for the writer.
        {"[CONFIG]\nCHIP=1\n[OTHER]\nCHIP=2\n[config]\nchip=5\n", 5, "COM1"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        const QString path = dir.filePath(QStringLiteral("s%1.ini").arg(&c - cases));
        writeFile(path, c.content);
        const SettingsFile settings(path);
        EXPECT_EQ(settings.chip(), c.chip);
        EXPECT_EQ(settings.port(), c.port);
    }
}

TEST(SettingsFile, writesReachTheFileAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pelko.ini"));
    SettingsFile settings(path);
    settings.setChip(5);
    settings.setPort(QStringLiteral("sim:s8253:/tmp/x,y"));

    // Values as given: no quotes, no escaped ":" or "/".
    EXPECT_EQ(readFile(path), QByteArray("[CONFIG]\nCHIP=5\nPORTA=sim:s8253:/tmp/x,y\n"));
    const SettingsFile again(path);
    EXPECT_EQ(again.chip(), 5);
    EXPECT_EQ(again.port(), QStringLiteral("sim:s8253:/tmp/x,y"));
}

TEST(SettingsFile, aWriteChangesOnlyItsOwnValue)
{
    struct Case
    {
        const char *key;
        QByteArray value;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        // The user's spelling, comments, blank lines, other sections and unknown keys stay.
        {"CHIP", "4",
         "; my programmer\n\n[Other]\nfoo = bar ; x\n\n[config]\n; which chip\nchip = 2 \n"
         "Extra=1\nPORTA=COM3\n\n; end\n",
         "; my programmer\n\n[Other]\nfoo = bar ; x\n\n[config]\n; which chip\nchip = 4\n"
         "Extra=1\nPORTA=COM3\n\n; end\n"},
        // CR LF stays CR LF, also on an added key.
        {"PORTA", "/dev/ttyUSB0", "[CONFIG]\r\nCHIP=5\r\n\r\n[X]\r\na=b\r\n",
         "[CONFIG]\r\nCHIP=5\r\nPORTA=/dev/ttyUSB0\r\n\r\n[X]\r\na=b\r\n"},
        // The key the reader takes is the one changed.
        {"CHIP", "0", "[CONFIG]\nCHIP=1\nCHIP=2\n", "[CONFIG]\nCHIP=1\nCHIP=0\n"},
        // No section yet, and a last line without a line break.
        {"CHIP", "3", "[Other]\nx=1", "[Other]\nx=1\n[CONFIG]\nCHIP=3\n"},
        {"CHIP", "3", "", "[CONFIG]\nCHIP=3\n"},
        {"PORTA", "sim:s52", "[CONFIG]", "[CONFIG]\nPORTA=sim:s52\n"},
        // A section header inside a comment or a key named like the section is no section.
        {"CHIP", "1", ";[CONFIG]\nCONFIG=2\n", ";[CONFIG]\nCONFIG=2\n[CONFIG]\nCHIP=1\n"},
        // A byte order mark, as some editors save, stays and hides no section.
        {"CHIP", "2", "\xEF\xBB\xBF[CONFIG]\r\nCHIP=5\r\n", "\xEF\xBB\xBF[CONFIG]\r\nCHIP=2\r\n"},
        {"CHIP", "3", "\xEF\xBB\xBF[Other]\nx=1\n", "\xEF\xBB\xBF[Other]\nx=1\n[CONFIG]\nCHIP=3\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        EXPECT_EQ(withIniValue(c.before, "CONFIG", c.key, c.value), c.after);
    }
}

TEST(SettingsFile, aWriteToAHandWrittenFileKeepsItsLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pelko.ini"));
    writeFile(path, "; keep me\r\n[config]\r\nchip=4\r\n");
    SettingsFile settings(path);
    settings.setChip(1);
    settings.setPort(QStringLiteral("sim:s8253"));
    EXPECT_EQ(readFile(path), QByteArray("; keep me\r\n[config]\r\nchip=1\r\nPORTA=sim:s8253\r\n"));
    EXPECT_EQ(settings.chip(), 1);
}

TEST(SettingsFile, liveBesideTheExecutableOnlyWhereThatFolderIsWritable)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString portable = dir.filePath(QStringLiteral("Pelko"));
    EXPECT_EQ(SettingsFile::forExecutable(portable, config),
              dir.filePath(QStringLiteral("Pelko.ini")));

    // A folder no one can write to, not even root: its path runs through a plain file.
    writeFile(dir.filePath(QStringLiteral("bin")), "x");
    const QString installed = dir.filePath(QStringLiteral("bin/Pelko"));
    const QString inConfig = config + QStringLiteral("/Pelko.ini");
    EXPECT_EQ(SettingsFile::forExecutable(installed, config), inConfig);
    EXPECT_EQ(SettingsFile::forExecutable(installed, QString()),
              dir.filePath(QStringLiteral("bin/Pelko.ini")));

    // The configuration folder need not exist yet: the first write makes it.
    SettingsFile settings(inConfig);
    settings.setChip(5);
    EXPECT_EQ(SettingsFile(inConfig).chip(), 5);
}

TEST(SettingsFile, aReadOnlyFolderSendsTheFileToTheUsersConfiguration)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes to any folder";
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    // A file the user put there is still read: its values go with the file.
    writeFile(bin + QStringLiteral("/Pelko.ini"), "[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n");
    ASSERT_TRUE(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
    const QString config = dir.filePath(QStringLiteral("cfg"));
    const QString chosen = SettingsFile::forExecutable(bin + QStringLiteral("/Pelko"), config);
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(chosen, config + QStringLiteral("/Pelko.ini"));
    EXPECT_EQ(SettingsFile(chosen).chip(), 5);
    EXPECT_EQ(SettingsFile(chosen).port(), QStringLiteral("sim:atmega8"));
}

// An installation is told apart by its marker, not by whether its bin folder is writable
// (~/.local/bin is; /usr/bin is for root): a copy of the binary taken elsewhere is portable.
TEST(SettingsFile, anInstalledCopyKeepsItsSettingsInTheConfigurationFolder)
{
    const QByteArray old = "[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n";
    const QByteArray missing = "<unreadable>";
    struct Case
    {
        const char *executable;
        bool marked;    // the installation's marker lies where the executable expects it
        bool oldBeside; // a settings file lies beside the executable already
        bool inConfig;
        QByteArray besideAfter; // beside the executable once the chip was written
    };
    const Case cases[] = {
        {"prefix/bin/Pelko", true, false, true, missing},
        {"prefix/bin/Pelko", true, true, true, old},
        {"prefix/bin/Pelko", false, false, false, "[CONFIG]\nCHIP=2\n"},
        {"stick/Pelko", false, true, false, "[CONFIG]\nCHIP=2\nPORTA=sim:atmega8\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.executable) + (c.marked ? " marked" : "") +
                     (c.oldBeside ? " old" : ""));
        QTemporaryDir dir;
        const QString executable = dir.filePath(QLatin1String(c.executable));
        const QString beside = SettingsFile::besideExecutable(executable);
        const QString config = dir.filePath(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(executable).path()));
        writeFile(executable, "program");
        if (c.marked) {
            const QString marker = SettingsFile::installationMarker(executable);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).path()));
            writeFile(marker, "");
        }
        if (c.oldBeside)
            writeFile(beside, old);

        const QString chosen = SettingsFile::forExecutable(executable, config);

        EXPECT_EQ(chosen, c.inConfig ? config + QStringLiteral("/Pelko.ini") : beside);
        SettingsFile(chosen).setChip(2);
        EXPECT_EQ(readFile(beside), c.besideAfter);
        // The old file's values carried over, the first time only.
        if (c.inConfig && c.oldBeside) {
            EXPECT_EQ(SettingsFile(chosen).port(), QStringLiteral("sim:atmega8"));
            EXPECT_EQ(SettingsFile::forExecutable(executable, config), chosen);
            EXPECT_EQ(SettingsFile(chosen).chip(), 2);
        }
    }
}

TEST(SettingsFile, theUsersConfigurationFolderIsXdgConfigHome)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    writeFile(dir.filePath(QStringLiteral("bin")), "x");
    const QString chosen = SettingsFile::forExecutable(dir.filePath(QStringLiteral("bin/Pelko")));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("Pelko.ini")));
}

TEST(SettingsFile, aWriteThatCannotReachTheFileSaysWhere)
{
    QTemporaryDir dir;
    // A folder that cannot be made, even by root: its parent is a plain file.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "x");
    const QString path = blocker + QStringLiteral("/Pelko.ini");
    SettingsFile settings(path);
    try {
        settings.setChip(2);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), expectedWriteError(path));
    }
    EXPECT_THROW(settings.setPort(QStringLiteral("COM2")), std::runtime_error);

    // Once the folder can be made, the next write goes through.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("blocker")));
    EXPECT_NO_THROW(settings.setChip(3));
    EXPECT_EQ(SettingsFile(path).chip(), 3);
}

TEST(SettingsFile, whatCannotBeASettingsFileIsNeitherReadNorReplaced)
{
    QTemporaryDir dir;
    const QString tooLarge = str(S::SettingsTooLarge).arg(kMaxSettingsFileSize);
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
        QString reason;
    } cases[] = {
        {"a folder", [](const QString &path) { QDir().mkdir(path); }, str(S::NotARegularFile)},
        {"a pipe", [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         str(S::NotARegularFile)},
        {"a link to an endless device",
         [](const QString &path) { QFile::link(QStringLiteral("/dev/zero"), path); },
         str(S::NotARegularFile)},
        {"a file past 2 GiB",
         [](const QString &path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.resize(0x80000010LL);
         },
         tooLarge},
        {"a file just past the largest settings file",
         [](const QString &path) {
             writeFile(path, "[CONFIG]\nCHIP=5\n" + QByteArray(kMaxSettingsFileSize, ';'));
         },
         tooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        c.make(path);
        struct stat before;
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);

        SettingsFile settings(path);
        EXPECT_EQ(settings.problem(), str(S::SettingsLeftAlone).arg(path, c.reason));
        EXPECT_EQ(settings.chip(), 0);
        EXPECT_EQ(settings.port(), QStringLiteral("COM1"));
        EXPECT_NO_THROW(settings.setChip(3)); // said once, by whoever shows problem()
        EXPECT_NO_THROW(settings.setPort(QStringLiteral("COM2")));

        struct stat after;
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    EXPECT_EQ(SettingsFile(dir.filePath(QStringLiteral("none.ini"))).problem(), QString());
}

TEST(SettingsFile, aWriteThatFailsLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pelko.ini"));
    // Comments enough that the file cannot be written again under the limit below.
    const QByteArray old = "; " + QByteArray(5000, 'x') + "\n[CONFIG]\nCHIP=1\nPORTA=sim:s52\n";
    writeFile(path, old);
    SettingsFile settings(path);
    std::string error;
    {
        FileSizeLimit fullDisk(4096);
        try {
            settings.setChip(2);
        } catch (const std::runtime_error &e) {
            error = e.what();
        }
    }
    EXPECT_EQ(QString::fromStdString(error), expectedWriteError(path));
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Pelko.ini")});
}

TEST(SettingsFile, aValueWrittenAgainLeavesTheFileAloneAndAChangeKeepsItsLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pelko.ini"));
    const QString other = dir.filePath(QStringLiteral("mine.ini"));
    writeFile(path, "[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    SettingsFile settings(path);
    EXPECT_NO_THROW(settings.setChip(5)); // as every start does
    EXPECT_NO_THROW(settings.setPort(QStringLiteral("sim:atmega8")));
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    // A real change reaches both names.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    settings.setChip(2);
    EXPECT_EQ(readFile(other), QByteArray("[CONFIG]\nCHIP=2\nPORTA=sim:atmega8\n"));
}

TEST(StartUp, withNoSettingsFileChoosesTheAt89s8252AndOpensCom1)
{
    FormBench bench(ChipModel::AT89S8252);
    TForm1 &form = bench.start();

    EXPECT_EQ(form.state().targetCode, 2);
    EXPECT_TRUE(bench.action(QStringLiteral("menuAT89S8252"))->isChecked());
    EXPECT_EQ(bench.openedNames, QStringList{QStringLiteral("COM1")});
    const QString ini = bench.readIni();
    EXPECT_TRUE(ini.contains(QStringLiteral("CHIP=0")));
    EXPECT_FALSE(ini.contains(QStringLiteral("PORTA")));
    EXPECT_TRUE(bench.boxes.seen.empty());
}

TEST(StartUp, stepsRunInOrderAndEndReady)
{
    FormBench bench;
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=4\nPORTA=sim:s51\n"));
    TForm1 &form = bench.start();

    EXPECT_EQ(form.state().targetCode, 3);
    EXPECT_EQ(form.state().flashCapacity, 4096);
    EXPECT_EQ(form.state().mode, 0);
    EXPECT_EQ(form.state().timing.halfClockUs, 5);
    EXPECT_TRUE(form.state().pendingFile.isEmpty());
    EXPECT_FALSE(bench.action(QStringLiteral("menuDiferencial"))->isEnabled());
    EXPECT_FALSE(bench.button(QStringLiteral("RadioButton2"))->isEnabled());
    EXPECT_EQ(bench.openedNames, QStringList{QStringLiteral("sim:s51")});
    // Both lines asserted on the fresh port, then nothing until a command.
    EXPECT_EQ(bench.lineLog, (QStringList{QStringLiteral("DTR=1"), QStringLiteral("RTS=1")}));
    EXPECT_EQ(form.statusText(0), str(S::Ready));
    EXPECT_EQ(form.statusText(2), QStringLiteral("sim:s51"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pelko Atmel"));
    EXPECT_EQ(bench.clock.sleptMs(), 800);
}

TEST(StartUp, aChipOutsideTheTableChoosesNothing)
{
    for (const char *value : {"9", "-1"}) {
        SCOPED_TRACE(value);
        FormBench bench;
        bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=%1\n").arg(QLatin1String(value)));
        TForm1 &form = bench.start();

        EXPECT_EQ(form.state().targetCode, 0);
        EXPECT_EQ(form.state().flashCapacity, 0);
        EXPECT_EQ(form.state().eepromCapacity, 0);
        EXPECT_EQ(form.state().timing.writeDelayMs, 0);
        // As the window was built: the first entry's mark, Normal, every group enabled.
        EXPECT_TRUE(bench.action(QStringLiteral("menuAT89S8252"))->isChecked());
        EXPECT_TRUE(bench.action(QStringLiteral("menuNormal"))->isChecked());
        for (const char *name :
             {"RadioButton2", "BitBtn10", "CheckBoxFuse891", "CheckBoxLock0", "CheckboxFuse7h"})
            EXPECT_TRUE(bench.button(QLatin1String(name))->isEnabled()) << name;
        EXPECT_TRUE(bench.readIni().contains(QStringLiteral("CHIP=%1").arg(value)));
    }
}

TEST(StartUp, aChipThatIsNoNumberMeansTheFirstEntry)
{
    FormBench bench;
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=atmega8\n"));
    TForm1 &form = bench.start();
    EXPECT_EQ(form.state().targetCode, 2);
    EXPECT_TRUE(bench.readIni().contains(QStringLiteral("CHIP=0")));
}

TEST(StartUp, theChosenChipIsThereAtTheNextStart)
{
    FormBench bench;
    bench.writeIni(QStringLiteral("[CONFIG]\nPORTA=sim:atmega8\n"));
    bench.start();
    bench.trigger(QStringLiteral("menuATMEGA8"));

    bench.restart();

    EXPECT_EQ(bench.form->state().targetCode, 7);
    EXPECT_TRUE(bench.action(QStringLiteral("menuATMEGA8"))->isChecked());
    EXPECT_EQ(bench.openedNames.last(), QStringLiteral("sim:atmega8"));
}

TEST(StartUp, aSettingsFileThatCannotBeWrittenIsReportedAndStartUpGoesOn)
{
    FormBench bench;
    const QString blocker = bench.dir_.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "x");
    const QString path = blocker + QStringLiteral("/Pelko.ini");
    TForm1 &form = bench.start(path);

    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].title, QCoreApplication::applicationName());
    EXPECT_EQ(bench.boxes.seen[0].text, expectedWriteError(path));
    EXPECT_EQ(bench.boxes.seen[0].icon, QMessageBox::Critical);
    // The entry's row is in force, the port open, the texts on the controls.
    EXPECT_EQ(form.state().targetCode, 2);
    EXPECT_EQ(bench.openedNames, QStringList{QStringLiteral("COM1")});
    EXPECT_EQ(bench.lineLog.size(), 2);
    EXPECT_EQ(form.statusText(0), str(S::Ready));

    // Every later choice of a chip says so again, and still takes effect.
    bench.trigger(QStringLiteral("menuAT89S51"));
    EXPECT_EQ(bench.boxes.seen.size(), 2u);
    EXPECT_EQ(form.state().flashCapacity, 4096);
}

TEST(StartUp, aSettingsFileThatIsNoFileIsSaidOnceAndLeftAlone)
{
    FormBench bench;
    ASSERT_TRUE(QDir().mkdir(bench.iniPath()));
    TForm1 &form = bench.start();
    bench.trigger(QStringLiteral("menuAT89S51"));

    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].title, str(S::TitleWarning));
    EXPECT_EQ(bench.boxes.seen[0].text,
              str(S::SettingsLeftAlone).arg(bench.iniPath(), str(S::NotARegularFile)));
    EXPECT_EQ(bench.boxes.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(bench.openedNames, QStringList{QStringLiteral("COM1")});
    EXPECT_EQ(form.state().flashCapacity, 4096);
    EXPECT_TRUE(QFileInfo(bench.iniPath()).isDir());
}

// A pseudo-terminal opens as a serial port, but refuses every line call.
TEST(StartUp, aPortThatRefusesItsLineCallsIsSaidAsOneThatDidNotOpen)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString pty = QString::fromLocal8Bit(::ptsname(master));
    FormBench bench;
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=%1\n").arg(pty));
    StartOptions options = bench.options();
    options.opener = nullptr; // the program's own: a real port on the named device

    bench.form = std::make_unique<TForm1>(options);

    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].title, str(S::AppTitle));
    EXPECT_EQ(bench.boxes.seen[0].text, str(S::PortOpenFailed));
    EXPECT_EQ(bench.boxes.seen[0].detail,
              str(S::PortOtherError).arg(pty, QString::fromLocal8Bit(std::strerror(ENOTTY))));
    EXPECT_FALSE(bench.form->link().hasPort());
    EXPECT_TRUE(bench.form->statusText(2).isEmpty());
    EXPECT_EQ(bench.form->statusText(0), str(S::Ready));
    EXPECT_EQ(bench.form->state().targetCode, 7);
    bench.form.reset();
    ::close(master);
}

TEST(StartUp, aPortThatCannotBeOpenedIsReportedAndStartUpGoesOn)
{
    FormBench bench;
    bench.failOpen = true;
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:nonsense\n"));
    TForm1 &form = bench.start();

    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(bench.boxes.seen[0].title, str(S::AppTitle));
    EXPECT_EQ(bench.boxes.seen[0].text, str(S::PortOpenFailed));
    EXPECT_EQ(bench.boxes.seen[0].icon, QMessageBox::Critical);
    // What went wrong and what to do about it is one click away, in the box's detail.
    EXPECT_EQ(bench.boxes.seen[0].detail, "cause: sim:nonsense");
    EXPECT_FALSE(form.link().hasPort());
    EXPECT_TRUE(form.statusText(2).isEmpty());
    EXPECT_EQ(form.statusText(0), str(S::Ready));
    EXPECT_EQ(form.state().targetCode, 7);
}
