#include "ProductionLog.h"

#include "files/ErrorReason.h"
#include "resources/StringTable.h"

#include <QCryptographicHash>

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::runtime_error logError(const QString &fileName, int error)
{
    return std::runtime_error(str(S::LogFileError).arg(fileName, errorReason(error)).toStdString());
}

bool writeAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

ProductionLog::ProductionLog(const QString &fileName) : fileName_(fileName)
{
    fd_ = ::open(QFile::encodeName(fileName).constData(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0)
        throw logError(fileName, errno);
    struct stat st
    {
    };
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error(str(S::LogNotRegular).arg(fileName).toStdString());
    }
}

ProductionLog::~ProductionLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QByteArray ProductionLog::header()
{
    return "data_hora,porta,chip,assinatura,operacoes,arquivo,sha256,serie,resultado,bytes,"
           "segundos,crc32_flash,crc32_eeprom\n";
}

QByteArray ProductionLog::row(const ProductionRecord &r)
{
    // A local time carries its offset, so that rows from either side of a clock change, or
    // from another machine, still order and compare.
    const QDateTime when = r.when.timeSpec() == Qt::LocalTime
                               ? r.when.toOffsetFromUtc(r.when.offsetFromUtc())
                               : r.when;
    const QStringList fields = {
        when.toString(Qt::ISODate),
        r.port,
        r.chip,
        r.signature,
        r.operations,
        r.inputName,
        r.inputSha256,
        r.serial,
        r.result,
        QString::number(r.bytes),
        QString::number(r.seconds, 'f', 2),
        r.crc32Flash,
        r.crc32Eeprom,
    };
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')).toUtf8() + '\n';
}

void ProductionLog::append(const ProductionRecord &record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Another batch may append to the same log: the header decision and the row go together.
    if (::flock(fd_, LOCK_EX) != 0)
        throw logError(fileName_, errno);
    struct stat st
    {
    };
    const bool known = ::fstat(fd_, &st) == 0;
    QByteArray text = known && st.st_size == 0 ? header() : QByteArray();
    text += row(record);
    const bool written = known && writeAll(fd_, text) && ::fdatasync(fd_) == 0;
    const int error = errno;
    // A row cut short by a full disk would read as a row: the log keeps whole rows only.
    if (!written && known) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, st.st_size);
    }
    ::flock(fd_, LOCK_UN);
    if (!written)
        throw logError(fileName_, error);
}

QString sha256OfFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

quint32 crc32Of(const QByteArray &data)
{
    // Reflected, polynomial 0xEDB88320, all ones in and out.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
