#include "production/FileWatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

FileStamp stampOf(const QString &fileName)
{
    FileStamp stamp;
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return stamp;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    stamp.exists = hash.addData(&file);
    stamp.digest = hash.result();
    return stamp;
}

bool looksComplete(const QString &fileName, bool hex)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    if (!hex)
        return true;
    // The end record is the last line; a build still writing has not put it there yet.
    const qint64 tail = qMin<qint64>(file.size(), 64);
    file.seek(file.size() - tail);
    const QByteArray end = file.read(tail).trimmed();
    const int lineStart = end.lastIndexOf('\n') + 1;
    return end.mid(lineStart).trimmed().toUpper() == ":00000001FF";
}

std::optional<FileStamp> waitForNewVersion(const QString &fileName, bool hex, const FileStamp &last,
                                           const std::function<bool()> &stop,
                                           const std::function<void(int)> &sleepMs, int pollMs,
                                           int settleMs)
{
    FileStamp seen = last;
    int unchangedMs = 0;
    while (!stop()) {
        sleepMs(pollMs);
        const FileStamp now = stampOf(fileName);
        if (now != seen) {
            seen = now;
            unchangedMs = 0;
            continue;
        }
        unchangedMs += pollMs;
        if (seen != last && seen.exists && unchangedMs >= settleMs && looksComplete(fileName, hex))
            return seen;
    }
    return std::nullopt;
}
