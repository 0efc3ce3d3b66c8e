#include "SerialNumbers.h"

#include "files/FileAccess.h"

#include "resources/StringTable.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    return std::runtime_error(str(S::SerialFileError)
                                  .arg(file, QString::fromLocal8Bit(std::strerror(error)))
                                  .toStdString());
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
    if (numbering.bytes < 8 && number >> (8 * numbering.bytes) != 0) {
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

SerialCounter::SerialCounter(quint64 start, QString file) : next_(start), file_(std::move(file)) {}

quint64 SerialCounter::take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.isEmpty())
        return next_++;
    return takeFromFile();
}

quint64 SerialCounter::takeFromFile()
{
    const QByteArray path = QFile::encodeName(file_);
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0)
            throw fileError(file_, errno);
        struct stat held
        {
        }, named{};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &held) != 0) {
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
        quint64 taken = next_;
        if (got > 0) {
            const std::optional<quint64> stored = number(QString::fromLatin1(text).trimmed());
            if (!stored) {
                ::close(fd);
                throw std::runtime_error(str(S::SerialFileNotNumber).arg(file_).toStdString());
            }
            taken = *stored;
        }
        try {
            writeWholeFile(file_, QByteArray::number(taken + 1) + '\n');
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        next_ = taken + 1;
        return taken;
    }
}
