#include "FileAccess.h"

#include "ErrorReason.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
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

// 0, or the errno of the write that failed.
int writeAll(int fd, const char *data, qint64 size, qint64 offset = -1)
{
    while (size > 0) {
        const ssize_t written =
            offset < 0 ? ::write(fd, data, std::size_t(size)) : ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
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

} // namespace

void throwFileError(S text, const QString &fileName, const QString &detail)
{
    throw std::runtime_error(str(text).arg(fileName, detail).toStdString());
}

bool isStandardStream(const QString &fileName)
{
    return fileName == QLatin1String("-");
}

QByteArray readWholeFile(const QString &fileName, qint64 limit)
{
    const bool standard = isStandardStream(fileName);
    const int fd =
        standard ? STDIN_FILENO : ::open(encoded(fileName).constData(), O_RDONLY | O_CLOEXEC);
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

    const QString tooLarge = str(S::FileLargerThan).arg(limit);
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > limit)
        throwFileError(S::FileReadFailed, fileName, tooLarge);
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwFileError(S::FileReadFailed, fileName, errorReason(errno));
        }
        if (got == 0)
            return data;
        // A device such as /dev/zero never ends: stop at the limit instead of filling memory.
        if (data.size() + got > limit)
            throwFileError(S::FileReadFailed, fileName, tooLarge);
        data.append(chunk, int(got));
    }
}

OutputFile::OutputFile(const QString &fileName) : name(fileName), target(fileName)
{
    if (isStandardStream(fileName)) {
        fd = STDOUT_FILENO;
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
        if (fd >= 0) {
            how = Mode::Replace;
            if (exists) {
                // Owner first, as a change of owner clears set-id bits. Only root may give a
                // file away, so a refusal is no error; the mode is kept either way.
                [[maybe_unused]] const int owned = ::fchown(fd, status.st_uid, status.st_gid);
                ::fchmod(fd, status.st_mode & 07777);
            }
            return;
        }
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
    const int closed = ownsFd ? ::close(fd) : 0;
    fd = -1;
    if (closed != 0)
        fail(S::FileWriteFailed, errno);
    if (how == Mode::Replace) {
        if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
            fail(S::FileWriteFailed, errno);
        temporary.clear();
    }
    pending.clear();
    createdHere = false;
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

bool sameExistingFile(const QString &a, const QString &b)
{
    if (isStandardStream(a) || isStandardStream(b))
        return false;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}
