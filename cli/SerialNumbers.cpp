#include "SerialNumbers.h"

#include "files/ErrorReason.h"
#include "files/FileAccess.h"

#include "resources/StringTable.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<quint64> number(const QString &text)
{
    bool ok = false;
    const quint64 value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toULongLong(&ok, 16)
                              : text.toULongLong(&ok, 10);
    if (!ok || text.isEmpty() || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

QString fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return text;
}

std::runtime_error fileError(const QString &file, int error)
{
    return std::runtime_error(str(S::SerialFileError).arg(file, errorReason(error)).toStdString());
}

constexpr quint64 kLargest = std::numeric_limits<quint64>::max();
const QString kPastLargest = QStringLiteral("18446744073709551616"); // kLargest + 1

bool fits(quint64 number, int bytes)
{
    return bytes >= 8 || number >> (8 * bytes) == 0;
}

// A decimal number too large for 64 bits is still a number, one no counter can use.
bool isDecimal(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

std::optional<SerialNumbering> parseSerialOption(const QString &text, QString *error)
{
    const QStringList fields = text.split(QLatin1Char(':'));
    SerialNumbering numbering;
    if (fields.size() < 3 || fields.size() > 4) {
        fail(error, str(S::SerialOptionForm).arg(text));
        return std::nullopt;
    }
    if (fields[0] != QLatin1String("flash") && fields[0] != QLatin1String("eeprom")) {
        fail(error, str(S::SerialOptionMemory).arg(text, fields[0]));
        return std::nullopt;
    }
    numbering.eeprom = fields[0] == QLatin1String("eeprom");
    const std::optional<quint64> address = number(fields[1]);
    const std::optional<quint64> start = number(fields[2]);
    const std::optional<quint64> bytes =
        fields.size() == 4 ? number(fields[3]) : std::optional<quint64>(2);
    if (!address || *address > 0xFFFF) {
        fail(error, str(S::SerialOptionAddress).arg(text, fields[1]));
        return std::nullopt;
    }
    if (!start) {
        fail(error, str(S::SerialOptionStart).arg(text, fields[2]));
        return std::nullopt;
    }
    if (!bytes || *bytes < 1 || *bytes > 8) {
        fail(error, str(S::SerialOptionBytes).arg(text));
        return std::nullopt;
    }
    numbering.address = int(*address);
    numbering.start = *start;
    numbering.bytes = int(*bytes);
    return numbering;
}

std::optional<SerialWrite> mergeSerial(const SerialNumbering &numbering, quint64 number,
                                       std::vector<quint8> image, int used, int memorySize,
                                       bool overwrite, QString *error)
{
    const int end = numbering.address + numbering.bytes;
    if (end > memorySize) {
        fail(error,
             str(S::SerialOutsideMemory).arg(numbering.address).arg(end - 1).arg(memorySize));
        return std::nullopt;
    }
    if (!fits(number, numbering.bytes)) {
        fail(error, str(S::SerialTooLarge).arg(number).arg(numbering.bytes));
        return std::nullopt;
    }
    if (!overwrite && numbering.address < used) {
        fail(error, str(S::SerialOverFileData).arg(numbering.address).arg(used - 1));
        return std::nullopt;
    }
    SerialWrite write;
    write.placed.address = qMax(numbering.address, int(image.size()));
    for (int i = 0; i < numbering.bytes; ++i) {
        const std::size_t at = std::size_t(numbering.address + i);
        const quint8 byte = quint8(number >> (8 * i));
        if (at < image.size())
            image[at] = byte;
        else
            write.placed.bytes.push_back(byte);
    }
    write.image = std::move(image);
    return write;
}

SerialCounter::SerialCounter(quint64 start, QString file, int bytes, bool dryRun)
    : next_(start), file_(std::move(file)), bytes_(bytes), dryRun_(dryRun)
{
}

quint64 SerialCounter::take(const std::function<void(quint64)> &claim)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return file_.isEmpty() ? takeFromMemory(claim) : takeFromFile(claim);
}

quint64 SerialCounter::takeFromMemory(const std::function<void(quint64)> &claim)
{
    if (usedUp_ || !fits(next_, bytes_))
        throw std::runtime_error(str(S::SerialTooLarge)
                                     .arg(usedUp_ ? kPastLargest : QString::number(next_))
                                     .arg(bytes_)
                                     .toStdString());
    if (claim)
        claim(next_);
    const quint64 taken = next_;
    usedUp_ = taken == kLargest;
    next_ = usedUp_ ? taken : taken + 1;
    return taken;
}

quint64 SerialCounter::takeFromFile(const std::function<void(quint64)> &claim)
{
    const QByteArray path = QFile::encodeName(file_);
    for (;;) {
        const int fd =
            ::open(path.constData(), (dryRun_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT && usedUp_)
            return takeFromMemory(claim); // refused: this batch used the last number
        if (fd < 0 && errno == ENOENT) {
            // Only a file that is not there starts at START; it appears with that number in
            // it, so a batch racing for it never reads it empty.
            if (!dryRun_ && !createNewFile(file_, QByteArray::number(next_) + '\n'))
                continue;
            if (notice_)
                notice_(str(S::SerialFileStarts).arg(file_).arg(next_));
            if (!dryRun_)
                continue;
            file_.clear();
            return takeFromMemory(claim);
        }
        if (fd < 0)
            throw fileError(file_, errno);
        struct stat held
        {
        }, named{};
        if (::flock(fd, dryRun_ ? LOCK_SH : LOCK_EX) != 0 || ::fstat(fd, &held) != 0) {
            const int error = errno;
            ::close(fd);
            throw fileError(file_, error);
        }
        // Another batch may have replaced the file while we waited: its lock was on the old one.
        if (::stat(path.constData(), &named) != 0 || named.st_ino != held.st_ino ||
            named.st_dev != held.st_dev) {
            ::close(fd);
            continue;
        }
        if (!S_ISREG(held.st_mode)) {
            ::close(fd);
            throw std::runtime_error(str(S::SerialFileNotRegular).arg(file_).toStdString());
        }
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        const int readError = errno;
        const QString stored = QString::fromLatin1(text, int(qMax<ssize_t>(got, 0))).trimmed();
        const std::optional<quint64> taken = number(stored);
        QString refusal;
        if (got < 0)
            refusal = str(S::SerialFileError).arg(file_, errorReason(readError));
        else if (stored.isEmpty())
            refusal = str(S::SerialFileEmpty).arg(file_);
        else if (!taken && !isDecimal(stored))
            refusal = str(S::SerialFileNotNumber).arg(file_);
        else if (!taken || !fits(*taken, bytes_))
            refusal = str(S::SerialFileUsedUp).arg(file_, stored).arg(bytes_);
        if (!refusal.isEmpty()) {
            ::close(fd);
            throw std::runtime_error(refusal.toStdString());
        }
        if (dryRun_) {
            ::close(fd);
            file_.clear();
            next_ = *taken;
            return takeFromMemory(claim);
        }
        try {
            if (claim)
                claim(*taken);
            // The number after the largest one is written too: the file then refuses it.
            writeWholeFile(file_, (*taken == kLargest ? kPastLargest.toLatin1()
                                                      : QByteArray::number(*taken + 1)) +
                                      '\n');
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        // Should the file go, this batch starts it again after its own numbers.
        usedUp_ = *taken == kLargest;
        next_ = usedUp_ ? *taken : *taken + 1;
        return *taken;
    }
}
