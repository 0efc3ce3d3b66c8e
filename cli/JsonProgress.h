#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

// --progress json: one JSON object per line for a wrapper to read, from every port's thread.
// Every object says its schema, port, round and operation ("connect", "erase", "flash:w",
// "serial"...). Progress of a port is written at most ten times a second, and always when an
// operation starts, completes or has no count; a line the same as the last is not repeated.
class JsonProgress
{
public:
    using Writer = std::function<bool(const QByteArray &line)>;
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    JsonProgress(Writer write, Clock nowMs);

    // The version of the objects' fields, for a wrapper to check.
    static constexpr int kSchema = 1;

    // total is the operation's own count, 0 when it has none.
    void progress(const QString &port, int round, const QString &op, qint64 done, qint64 total);
    // The chip's last line: the operation it ended in, its result text and exit code.
    void finished(const QString &port, int round, const QString &op, const QString &result,
                  int exitCode, qint64 bytes, const QString &serial);

    // Whether every line so far reached its reader.
    bool ok() const { return ok_; }

private:
    void emitLine(const QByteArray &line);

    Writer write_;
    Clock nowMs_;
    std::mutex mutex_;
    struct Shown
    {
        qint64 ms;
        QString op;
        qint64 done, total;
    };
    QHash<QString, Shown> last_; // per port
    bool ok_ = true;
};
