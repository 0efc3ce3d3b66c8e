#include "SimStateFile.h"

#include "files/ErrorReason.h"

#include "SimChip.h"

#include "files/FileAccess.h"
#include "resources/StringTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "ZIRSIM1\n";
constexpr int kHashBytes = 32;
constexpr int kConfigBytes = 4; // lock, fuse low, fuse high, user fuses
// Far more than any chip's state: a larger file is corrupt, and is not read whole.
constexpr qint64 kLargestStateFile = 1024 * 1024;

QByteArray header(const SimChip &chip)
{
    return QByteArray(kMagic) + chip.profile().name + '\n';
}

QByteArray hash(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

} // namespace

QByteArray SimStateFile::encode(const SimChip &chip)
{
    QByteArray data = header(chip);
    data += chip.flash();
    data += chip.eeprom();
    data += char(chip.lockBits());
    data += char(chip.fuseLow());
    data += char(chip.fuseHigh());
    data += char(chip.userFuses());
    data += hash(data);
    return data;
}

bool SimStateFile::decode(const QByteArray &data, SimChip &chip)
{
    const QByteArray head = header(chip);
    const int flashSize = chip.profile().flashSize;
    const int eepromSize = chip.profile().eepromSize;
    const int bodySize = head.size() + flashSize + eepromSize + kConfigBytes;
    if (data.size() != bodySize + kHashBytes || !data.startsWith(head))
        return false;
    const QByteArray body = data.left(bodySize);
    if (hash(body) != data.mid(bodySize))
        return false;
    int at = head.size();
    chip.flash() = body.mid(at, flashSize);
    at += flashSize;
    chip.eeprom() = body.mid(at, eepromSize);
    at += eepromSize;
    chip.setLockBits(quint8(body[at]));
    chip.setFuseLow(quint8(body[at + 1]));
    chip.setFuseHigh(quint8(body[at + 2]));
    chip.setUserFuses(quint8(body[at + 3]));
    // Fuses read from the file are those the chip powers up with.
    chip.reset();
    return true;
}

SimStateFile::SimStateFile(const QString &path) : path_(path) {}

SimStateFile::~SimStateFile()
{
    unlock();
}

void SimStateFile::unlock()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

SimStateFile::LoadResult SimStateFile::load(const QString &path, SimChip &chip, QString *detail)
{
    return SimStateFile(path).lockAndLoad(chip, detail);
}

SimStateFile::LoadResult SimStateFile::lockAndLoad(SimChip &chip, QString *detail)
{
    unlock();
    const QByteArray name = QFile::encodeName(path_);
    const auto unreadable = [detail](const QString &why) {
        if (detail)
            *detail = why;
        return LoadResult::Unreadable;
    };
    // A save replaces the file: a lock taken on the one it replaced is on no file any more,
    // so the lock is taken again on whatever the name leads to then.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Not blocking, so that a pipe in the file's place cannot hold the program.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return LoadResult::Missing;
            return unreadable(errorReason(errno));
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) != 0) {
            const int error = errno;
            ::close(fd);
            return unreadable(errorReason(error));
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            return unreadable(S_ISDIR(opened.st_mode) ? errorReason(EISDIR)
                                                      : str(S::NotARegularFile));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return LoadResult::InUse;
            return unreadable(errorReason(error));
        }
        if (::stat(name.constData(), &named) != 0 || named.st_dev != opened.st_dev ||
            named.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        QFile file;
        QByteArray data;
        if (file.open(fd, QIODevice::ReadOnly))
            data = file.read(kLargestStateFile);
        if (file.error() != QFileDevice::NoError) {
            const QString why = file.errorString();
            ::close(fd);
            return unreadable(why);
        }
        if (decode(data, chip)) {
            lockFd_ = fd;
            return LoadResult::Loaded;
        }
        ::close(fd);
        // A file that names another chip is worth naming: the user gave the wrong chip or file.
        const QList<QByteArray> lines = data.split('\n');
        if (data.startsWith(kMagic) && lines.size() > 2) {
            const QString other = QString::fromLatin1(lines[1]);
            if (other != QLatin1String(chip.profile().name) && chipModelFromName(other)) {
                if (detail)
                    *detail = other;
                return LoadResult::OtherChip;
            }
        }
        return LoadResult::Corrupt;
    }
    return LoadResult::InUse;
}

bool SimStateFile::save(const SimChip &chip, QString *error)
{
    try {
        OutputFile file(path_);
        file.append(encode(chip));
        const int replacement = file.commitLocked();
        if (replacement >= 0) {
            unlock();
            lockFd_ = replacement;
        }
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    // A file made where no replacement was possible is locked after the fact.
    if (lockFd_ < 0) {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            lockFd_ = fd;
        else if (fd >= 0)
            ::close(fd);
    }
    return true;
}
