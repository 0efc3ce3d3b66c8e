#include "FileAccess.h"

#include "ErrorReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

// The file a chain of symbolic links leads to, whether it exists or not.
QString followLinks(const QString &fileName)
{
    QString path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    return path;
}

// The descriptor a path names by its spelling alone, or -1.
int descriptorSpelledBy(const QString &path)
{
    static const char *const standard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int fd = 0; fd < 3; ++fd)
        if (path == QLatin1String(standard[fd]))
            return fd;
    const QRegularExpression fdFolder(
        QStringLiteral("^/(?:dev/fd|proc/self/fd|proc/%1/fd)/([0-9]{1,9})$").arg(::getpid()));
    const QRegularExpressionMatch match = fdFolder.match(path);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// 0, or the errno of the write that failed. A signal that interrupts a blocking write
// (a pipe nobody reads) ends it: only a request to stop installs a handler that does so.
int writeAll(int fd, const char *data, qint64 size, qint64 offset = -1)
{
    while (size > 0) {
        const ssize_t written =
            offset < 0 ? ::write(fd, data, std::size_t(size)) : ::pwrite(fd, data, size, offset);
        if (written < 0)
            return errno;
        data += written;
        size -= written;
        if (offset >= 0)
            offset += written;
    }
    return 0;
}

// A new file beside target, named after it and hidden; -1 with errno set when the folder
// allows none.
int createTemporary(const QString &target, QString &temporary)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                    QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd =
            ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives a temporary file the owner, group and mode of the file it is to replace; false when
// the system does not allow all three (only root gives a file away; a group is only this
// user's to give when the user belongs to it).
bool keepsOwnerGroupAndMode(int fd, const struct stat &old)
{
    // Owner first, as a change of owner clears set-id bits.
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

} // namespace

void throwFileError(S text, const QString &fileName, const QString &detail)
{
    throw std::runtime_error(str(text).arg(fileName, detail).toStdString());
}

bool isStandardStream(const QString &fileName)
{
    return fileName == QLatin1String("-");
}

int namedDescriptor(const QString &fileName)
{
    if (fileName.isEmpty() || isStandardStream(fileName))
        return -1;
    // Followed hop by hop: the last hop of /dev/stdout leads to whatever the shell opened.
    QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    for (int hops = 0; hops < 40; ++hops) {
        const int fd = descriptorSpelledBy(path);
        if (fd >= 0)
            return ::fcntl(fd, F_GETFD) == -1 ? -1 : fd;
        const QFileInfo info(path);
        if (!info.isSymLink())
            return -1;
        path = QDir::cleanPath(info.symLinkTarget());
    }
    return -1;
}

void throwFileTooLarge(const QString &fileName, qint64 limit)
{
    throw FileTooLargeError(
        str(S::FileReadFailed).arg(fileName, str(S::FileLargerThan).arg(limit)).toStdString());
}

QByteArray readWholeFile(const QString &fileName, qint64 limit)
{
    const int named = isStandardStream(fileName) ? STDIN_FILENO : namedDescriptor(fileName);
    const bool standard = named >= 0;
    const int fd = standard ? named : ::open(encoded(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwFileError(S::FileOpenFailed, fileName, errorReason(errno));
    struct Closer
    {
        int fd;
        bool owned;
        ~Closer()
        {
            if (owned)
                ::close(fd);
        }
    } closer{fd, !standard};

    const auto tooLarge = [&] { throwFileTooLarge(fileName, limit); };
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > limit)
        tooLarge();
    QByteArray data;
    char chunk[65536];
    for (;;) {
        // A signal ends a read that waits on a pipe, as it ends a write.
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0)
            throwFileError(S::FileReadFailed, fileName, errorReason(errno));
        if (got == 0)
            return data;
        // A device such as /dev/zero never ends: stop at the limit instead of filling memory.
        if (data.size() + got > limit)
            tooLarge();
        data.append(chunk, int(got));
    }
}

OutputFile::OutputFile(const QString &fileName) : name(fileName), target(fileName)
{
    const int named = isStandardStream(fileName) ? STDOUT_FILENO : namedDescriptor(fileName);
    if (named >= 0) {
        fd = named;
        ownsFd = false;
        return;
    }
    struct stat status;
    const bool exists = ::stat(encoded(fileName).constData(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        // Devices and pipes are not replaced by a regular file; a folder fails here.
        fd = ::open(encoded(fileName).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            fail(S::FileCreateFailed, errno);
        return;
    }
    target = followLinks(fileName);
    const QByteArray path = encoded(target);
    // Replacing would bypass the file's own protection.
    if (exists && ::access(path.constData(), W_OK) != 0)
        fail(S::FileCreateFailed, errno);
    if (!exists || status.st_nlink == 1) {
        fd = createTemporary(target, temporary);
        if (fd >= 0 && (!exists || keepsOwnerGroupAndMode(fd, status))) {
            how = Mode::Replace;
            return;
        }
        if (fd >= 0) {
            ::close(fd);
            ::unlink(encoded(temporary).constData());
        }
        fd = -1;
        temporary.clear();
    }
    if (exists) {
        how = Mode::InPlace;
        fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    } else {
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        createdHere = fd >= 0;
    }
    if (fd < 0)
        fail(S::FileCreateFailed, errno);
}

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::fail(S text, int error)
{
    discard();
    throwFileError(text, name, errorReason(error));
}

void OutputFile::append(const char *data, qint64 size)
{
    if (fd < 0)
        return;
    if (how == Mode::InPlace) {
        pending.append(data, int(size));
        return;
    }
    if (const int error = writeAll(fd, data, size))
        fail(S::FileWriteFailed, error);
}

void OutputFile::commit()
{
    if (fd < 0)
        return;
    if (how == Mode::InPlace) {
        // Reserve the new size before the old bytes are overwritten, so that a full disk
        // leaves the file as it was; file systems without reservation just skip it.
        const int reserved = pending.isEmpty() ? 0 : ::posix_fallocate(fd, 0, pending.size());
        if (reserved == ENOSPC || reserved == EFBIG || reserved == EDQUOT)
            fail(S::FileWriteFailed, reserved);
        if (const int error = writeAll(fd, pending.constData(), pending.size(), 0))
            fail(S::FileWriteFailed, error);
        if (::ftruncate(fd, pending.size()) != 0)
            fail(S::FileWriteFailed, errno);
    }
    if (how != Mode::Direct && ::fsync(fd) != 0)
        fail(S::FileWriteFailed, errno);
    const int kept = keepOpen ? fd : -1;
    const int closed = ownsFd && !keepOpen ? ::close(fd) : 0;
    fd = -1;
    if (closed != 0)
        fail(S::FileWriteFailed, errno);
    if (how == Mode::Replace) {
        if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0) {
            const int error = errno;
            if (kept >= 0)
                ::close(kept);
            fail(S::FileWriteFailed, error);
        }
        temporary.clear();
    }
    pending.clear();
    createdHere = false;
}

int OutputFile::commitLocked()
{
    if (fd < 0 || how != Mode::Replace) {
        commit();
        return -1;
    }
    // Nobody else knows the temporary file yet, so this lock is granted at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(S::FileWriteFailed, errno);
    const int kept = fd;
    keepOpen = true;
    commit();
    keepOpen = false;
    return kept;
}

void OutputFile::discard()
{
    if (fd >= 0 && ownsFd)
        ::close(fd);
    fd = -1;
    if (!temporary.isEmpty())
        ::unlink(encoded(temporary).constData());
    temporary.clear();
    if (createdHere)
        ::unlink(encoded(target).constData());
    createdHere = false;
    pending.clear();
}

void writeWholeFile(const QString &fileName, const QByteArray &data)
{
    OutputFile file(fileName);
    file.append(data);
    file.commit();
}

bool createNewFile(const QString &fileName, const QByteArray &data)
{
    QString temporary;
    const int fd = createTemporary(fileName, temporary);
    if (fd < 0)
        throwFileError(S::FileCreateFailed, fileName, errorReason(errno));
    const QByteArray staged = encoded(temporary);
    int error = writeAll(fd, data.constData(), data.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // A link, unlike a rename, never takes the place of what another writer put there first.
    if (error == 0 && ::link(staged.constData(), encoded(fileName).constData()) != 0)
        error = errno;
    ::unlink(staged.constData());
    if (error == EEXIST)
        return false;
    if (error != 0)
        throwFileError(S::FileWriteFailed, fileName, errorReason(error));
    return true;
}

bool sameExistingFile(const QString &a, const QString &b)
{
    if (isStandardStream(a) || isStandardStream(b))
        return false;
    struct stat first, second;
    return ::stat(encoded(a).constData(), &first) == 0 &&
           ::stat(encoded(b).constData(), &second) == 0 && S_ISREG(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
