#include "files/FileAccess.h"
#include "tests/files/FileTestHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Mode = OutputFile::Mode;

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

struct stat statOf(const QString &name)
{
    struct stat status = {};
    EXPECT_EQ(::stat(QFile::encodeName(name).constData(), &status), 0) << name.toStdString();
    return status;
}

// A name whose hidden temporary sibling would be longer than a folder entry may be.
QString nameTooLongForATemporary(const QTemporaryDir &dir)
{
    return dir.filePath(QString(250, QLatin1Char('n')));
}

TEST(SafeWrite, AWriteThatFailsMidwayKeepsTheOldFileWhole)
{
    const QByteArray old("previous contents");
    const QByteArray large = randomBytes(65536, 1);
    const struct
    {
        const char *what;
        std::function<QString(const QTemporaryDir &)> prepare; // returns the file to write
        Mode mode;
    } cases[] = {
        {"a plain file, replaced through a temporary file",
         [](const QTemporaryDir &dir) { return dir.filePath("out.bin"); }, Mode::Replace},
        {"a hard-linked file, overwritten in place",
         [](const QTemporaryDir &dir) {
             ::link(QFile::encodeName(dir.filePath("out.bin")).constData(),
                    QFile::encodeName(dir.filePath("other.bin")).constData());
             return dir.filePath("out.bin");
         },
         Mode::InPlace},
        {"a file whose folder takes no temporary file, overwritten in place",
         [](const QTemporaryDir &dir) { return nameTooLongForATemporary(dir); }, Mode::InPlace},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        writeTestFile(dir.filePath("out.bin"), old);
        const QString name = c.prepare(dir);
        if (name != dir.filePath("out.bin"))
            writeTestFile(name, old);
        const QStringList before = filesIn(dir);
        EXPECT_EQ(OutputFile(name).mode(), c.mode) << c.what;
        std::string error;
        {
            FileSizeLimit limit(4096);
            error = errorOf([&] { writeWholeFile(name, large); });
        }
        EXPECT_EQ(
            error,
            ("Erro ao escrever o arquivo \"" + name + "\": arquivo grande demais").toStdString())
            << c.what;
        EXPECT_EQ(readTestFile(name), old) << c.what;
        EXPECT_EQ(filesIn(dir), before) << c.what << ": no temporary file left";
    }
}

TEST(SafeWrite, ReplacesARegularFileWithItsModeAndCreatesWithTheUmask)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("prog.bin");
    writeTestFile(name, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0751), 0);
    const ino_t oldInode = statOf(name).st_ino;
    writeWholeFile(name, "new contents");
    EXPECT_EQ(readTestFile(name), QByteArray("new contents"));
    EXPECT_EQ(statOf(name).st_mode & 07777, 0751u);
    EXPECT_NE(statOf(name).st_ino, oldInode) << "replaced, not overwritten";

    const mode_t savedMask = ::umask(027);
    writeWholeFile(dir.filePath("fresh.bin"), "x");
    ::umask(savedMask);
    EXPECT_EQ(statOf(dir.filePath("fresh.bin")).st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir), QStringList({"fresh.bin", "prog.bin"}));
}

TEST(SafeWrite, LinksSurviveAndLeadToTheNewContents)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.hex");
    writeTestFile(real, "a much longer old text");
    ASSERT_EQ(::link(QFile::encodeName(real).constData(),
                     QFile::encodeName(dir.filePath("hard.hex")).constData()),
              0);
    ASSERT_TRUE(QFile::link(real, dir.filePath("soft.hex")));
    ASSERT_TRUE(QFile::link(dir.filePath("missing.hex"), dir.filePath("dangling.hex")));

    writeWholeFile(dir.filePath("hard.hex"), "via hard");
    EXPECT_EQ(readTestFile(real), QByteArray("via hard")) << "shorter text, old tail cut";
    EXPECT_EQ(statOf(real).st_nlink, 2u);

    writeWholeFile(dir.filePath("soft.hex"), "via soft");
    EXPECT_TRUE(QFileInfo(dir.filePath("soft.hex")).isSymLink());
    EXPECT_EQ(readTestFile(real), QByteArray("via soft"));
    EXPECT_EQ(readTestFile(dir.filePath("hard.hex")), QByteArray("via soft"));

    writeWholeFile(dir.filePath("dangling.hex"), "made through the link");
    EXPECT_TRUE(QFileInfo(dir.filePath("dangling.hex")).isSymLink());
    EXPECT_EQ(readTestFile(dir.filePath("missing.hex")), QByteArray("made through the link"));
}

TEST(SafeWrite, AFileInAFolderWithoutRoomForATemporaryIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString name = nameTooLongForATemporary(dir);
    writeTestFile(name, "old old old");
    writeWholeFile(name, "new");
    EXPECT_EQ(readTestFile(name), QByteArray("new"));
    EXPECT_EQ(filesIn(dir).size(), 1);

    // A new file there is written directly, and removed again if it is never finished.
    const QString fresh = dir.filePath(QString(250, QLatin1Char('f')));
    {
        OutputFile file(fresh);
        EXPECT_EQ(file.mode(), Mode::Direct);
        file.append("partial", 7);
    }
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST(SafeWrite, DevicesAndPipesAreWrittenDirectly)
{
    for (const char *device : {"/dev/null", "/dev/full"}) {
        // Checked first: a regression would otherwise replace the system's device.
        ASSERT_EQ(OutputFile(device).mode(), Mode::Direct) << device;
        const std::string error = errorOf([&] { writeWholeFile(device, "data"); });
        EXPECT_EQ(
            error,
            device == QLatin1String("/dev/full")
                ? "Erro ao escrever o arquivo \"/dev/full\": não há espaço livre no dispositivo"
                : "<no error>");
        EXPECT_TRUE(S_ISCHR(statOf(device).st_mode)) << device << " is still a device";
    }

    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader already waiting lets the writer open the pipe without blocking.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    writeWholeFile(fifo, ":00000001FF\r\n");
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 13);
    ::close(reader);
    EXPECT_EQ(QByteArray(got), QByteArray(":00000001FF\r\n"));
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
}

TEST(SafeWrite, RefusalsCarryTheSystemsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    writeTestFile(dir.filePath("locked.bin"), "keep");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("locked.bin")).constData(), 0444), 0);
    const struct
    {
        QString name;
        const char *detail;
        bool rootOverrides;
    } cases[] = {
        {dir.filePath("folder"), "é uma pasta", false},
        {dir.filePath("no/such/folder/out.bin"), "arquivo ou pasta inexistente", false},
        {dir.filePath("locked.bin"), "permissão negada", true},
    };
    for (const auto &c : cases) {
        if (c.rootOverrides && ::geteuid() == 0)
            continue;
        EXPECT_EQ(
            errorOf([&] { writeWholeFile(c.name, "x"); }),
            ("Não foi possível criar o arquivo \"" + c.name + "\": " + c.detail).toStdString());
    }
    if (::geteuid() != 0) {
        EXPECT_EQ(readTestFile(dir.filePath("locked.bin")), QByteArray("keep"));
    }
}

TEST(StreamingWrite, CommitShowsEveryChunkAndDiscardLeavesTheOldFile)
{
    for (bool hardLinked : {false, true}) {
        QTemporaryDir dir;
        const QString name = dir.filePath("read.bin");
        writeTestFile(name, "old image");
        if (hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(name).constData(),
                             QFile::encodeName(dir.filePath("link.bin")).constData()),
                      0);
        }
        const QStringList before = filesIn(dir);
        {
            OutputFile file(name);
            file.append("\x01\x02", 2);
            file.append(QByteArray("\x03"));
            file.discard();
            file.append("ignored", 7);
            file.commit(); // after a discard nothing is left to commit
        }
        {
            OutputFile dropped(name);
            dropped.append("never committed", 15);
        }
        EXPECT_EQ(readTestFile(name), QByteArray("old image")) << hardLinked;
        EXPECT_EQ(filesIn(dir), before) << hardLinked << ": no temporary file left";

        OutputFile file(name);
        for (char byte = 0; byte < 10; ++byte)
            file.append(&byte, 1);
        file.commit();
        EXPECT_EQ(readTestFile(name), QByteArray("\0\1\2\3\4\5\6\7\x08\x09", 10)) << hardLinked;
        EXPECT_EQ(filesIn(dir), before) << hardLinked;
    }
}

TEST(WholeRead, ReadsToTheEndOrRefusesWhatIsTooLarge)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("small.hex"), ":00000001FF\r\n");
    {
        QFile sparse(dir.filePath("huge.hex"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(0x80000001LL)); // reads as empty through a 2 GiB API
    }
    const struct
    {
        QString name;
        qint64 limit;
        const char *result;
    } cases[] = {
        {dir.filePath("small.hex"), kMaxReadableSize, ":00000001FF\r\n"},
        {dir.filePath("small.hex"), 13, ":00000001FF\r\n"},
        {dir.filePath("small.hex"), 12, "Erro ao ler o arquivo \"%1\": tem mais de 12 bytes"},
        {dir.filePath("huge.hex"), kMaxReadableSize,
         "Erro ao ler o arquivo \"%1\": tem mais de 10000000 bytes"},
        {"/dev/zero", kMaxReadableSize, "Erro ao ler o arquivo \"%1\": tem mais de 10000000 bytes"},
        {dir.path(), kMaxReadableSize, "Erro ao ler o arquivo \"%1\": é uma pasta"},
        {dir.filePath("none.hex"), kMaxReadableSize,
         "Não foi possível abrir o arquivo \"%1\": arquivo ou pasta inexistente"},
    };
    for (const auto &c : cases) {
        std::string data;
        const std::string error =
            errorOf([&] { data = readWholeFile(c.name, c.limit).toStdString(); });
        EXPECT_EQ(error == "<no error>" ? data : error,
                  QString::fromUtf8(c.result).arg(c.name).toStdString());
    }
}

TEST(SafeWrite, NamesOfOpenDescriptorsAreWrittenAsTheStreamsTheyAre)
{
    QTemporaryDir dir;
    const QString shared = dir.filePath("log.txt");
    writeTestFile(shared, "start\n");
    // Opened for appending, as the shell's ">>" opens it.
    const int fd = ::open(QFile::encodeName(shared).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 3);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/%1").arg(fd), dir.filePath("link")));
    const QString names[] = {
        QStringLiteral("/dev/fd/%1").arg(fd),
        QStringLiteral("/proc/self/fd/%1").arg(fd),
        QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd),
        dir.filePath("link"),
    };
    QByteArray expected("start\n");
    for (const QString &name : names) {
        EXPECT_EQ(namedDescriptor(name), fd) << name.toStdString();
        writeWholeFile(name, name.toUtf8() + '\n');
        expected += name.toUtf8() + '\n';
    }
    EXPECT_EQ(filesIn(dir), QStringList({"link", "log.txt"}));
    ::close(fd);
    EXPECT_EQ(readTestFile(shared), expected) << "appended through, never replaced";

    // The standard streams by their names; a closed descriptor and plain files are no streams.
    EXPECT_EQ(namedDescriptor(QStringLiteral("/dev/stdout")), STDOUT_FILENO);
    EXPECT_EQ(namedDescriptor(QStringLiteral("/dev/stderr")), STDERR_FILENO);
    EXPECT_EQ(namedDescriptor(QStringLiteral("/dev/fd/%1").arg(fd)), -1);
    EXPECT_EQ(namedDescriptor(shared), -1);
    EXPECT_EQ(namedDescriptor(QStringLiteral("-")), -1);
}

TEST(SameFile, IsOneDeviceAndInodeWhateverTheNames)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.hex");
    writeTestFile(in, ":00000001FF\r\n");
    writeTestFile(dir.filePath("other.hex"), ":00000001FF\r\n");
    ASSERT_EQ(::link(QFile::encodeName(in).constData(),
                     QFile::encodeName(dir.filePath("hard.bin")).constData()),
              0);
    ASSERT_TRUE(QFile::link(in, dir.filePath("soft.bin")));
    const struct
    {
        QString other;
        bool same;
    } cases[] = {
        {dir.filePath("hard.bin"), true},
        {dir.filePath("soft.bin"), true},
        {dir.filePath("./in.hex"), true},
        {dir.filePath("other.hex"), false}, // same contents, another file
        {dir.filePath("none.bin"), false},
        {QStringLiteral("-"), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sameExistingFile(in, c.other), c.same) << c.other.toStdString();
        EXPECT_EQ(sameExistingFile(c.other, in), c.same) << c.other.toStdString();
    }
    // Only files can be overwritten by their own conversion; devices are no inputs to guard.
    EXPECT_FALSE(sameExistingFile(QStringLiteral("/dev/null"), QStringLiteral("/dev/null")));
}

// Runs `write` as another user (uid 54321, primary group 54321, also in `groups`) in a child
// process; its exit code, 0 when write threw nothing.
int asAnotherUser(const std::vector<gid_t> &groups, const std::function<void()> &write)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(54321) != 0 ||
            ::setuid(54321) != 0)
            ::_exit(90);
        try {
            write();
        } catch (...) {
            ::_exit(91);
        }
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SafeWrite, AFileWhoseOwnerOrGroupCannotBeKeptIsRewrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "taking another user's identity needs root";
    const struct
    {
        const char *what;
        uid_t owner;
        gid_t group;
        std::vector<gid_t> writersGroups;
    } cases[] = {
        {"another user's file, writable by a group the writer is in", 1, 777, {777}},
        {"the writer's own file, of a group the writer is not in", 54321, 777, {}},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString name = dir.filePath("shared.bin");
        writeTestFile(name, "old contents, longer");
        const QByteArray native = QFile::encodeName(name);
        ASSERT_EQ(::chown(native.constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(native.constData(), 0664), 0);
        const ino_t inode = statOf(name).st_ino;

        EXPECT_EQ(asAnotherUser(c.writersGroups, [&] { writeWholeFile(name, "new"); }), 0)
            << c.what;

        const struct stat after = statOf(name);
        EXPECT_EQ(readTestFile(name), QByteArray("new")) << c.what;
        EXPECT_EQ(after.st_uid, c.owner) << c.what;
        EXPECT_EQ(after.st_gid, c.group) << c.what;
        EXPECT_EQ(after.st_mode & 07777, 0664u) << c.what;
        EXPECT_EQ(after.st_ino, inode) << c.what;
        EXPECT_EQ(filesIn(dir), QStringList{"shared.bin"}) << c.what;
    }
}

} // namespace
