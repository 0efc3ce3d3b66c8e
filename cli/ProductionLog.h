#pragma once

#include <QDateTime>
#include <QString>
#include <mutex>

// One chip's row of the production log.
struct ProductionRecord
{
    QDateTime when;
    QString port;
    QString chip;
    QString signature;
    QString operations;
    QString inputName;
    QString inputSha256;
    QString serial; // empty without --serial
    QString result;
    qint64 bytes = 0;
    double seconds = 0;
    QString crc32Flash; // of the bytes read back after the last write; empty if not written
    QString crc32Eeprom;
};

// --log F.csv: rows appended, never rewritten, each flushed to the disk before the run goes
// on. A production run writes two per chip: "em andamento" before the chip is touched and the
// result when it ends, so the last row of a serial number is what became of it. A new (empty)
// file gets the header first; several processes may share one log.
class ProductionLog
{
public:
    // Throws std::runtime_error with the system's reason when the file cannot be opened.
    explicit ProductionLog(const QString &fileName);
    ~ProductionLog();
    ProductionLog(const ProductionLog &) = delete;
    ProductionLog &operator=(const ProductionLog &) = delete;

    // Throws std::runtime_error with the system's reason when the row cannot be written
    // whole; the file then holds no part of it.
    void append(const ProductionRecord &record);

    static QByteArray header();
    static QByteArray row(const ProductionRecord &record);

private:
    std::mutex mutex_;
    QString fileName_;
    int fd_ = -1;
};

// The SHA-256 of a file, in hex; empty when it cannot be read.
QString sha256OfFile(const QString &fileName);

// CRC-32 with the IEEE polynomial, as zlib's crc32() computes it.
quint32 crc32Of(const QByteArray &data);
