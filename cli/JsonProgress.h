#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

// --progress json: one JSON object per line for a wrapper to read, from every port's thread.
// Progress of a port is written at most ten times a second, and always when it completes.
class JsonProgress
{
public:
    using Writer = std::function<bool(const QByteArray &line)>;
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    JsonProgress(Writer write, Clock nowMs);

    void progress(const QString &port, const QString &op, qint64 done, qint64 total);
    // The port's last line: its result text and exit code.
    void finished(const QString &port, const QString &result, int exitCode, qint64 bytes,
                  const QString &serial);

    // Whether every line so far reached its reader.
    bool ok() const { return ok_; }

private:
    void emitLine(const QByteArray &line);

    Writer write_;
    Clock nowMs_;
    std::mutex mutex_;
    QHash<QString, qint64> lastMs_;
    bool ok_ = true;
};
