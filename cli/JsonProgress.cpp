#include "JsonProgress.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kIntervalMs = 100;

} // namespace

JsonProgress::JsonProgress(Writer write, Clock nowMs)
    : write_(std::move(write)), nowMs_(std::move(nowMs))
{
}

void JsonProgress::progress(const QString &port, int round, const QString &op, qint64 done,
                            qint64 total)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const qint64 now = nowMs_();
    const auto last = last_.constFind(port);
    if (last != last_.constEnd() && last->op == op &&
        ((last->done == done && last->total == total) ||
         (done < total && now - last->ms < kIntervalMs)))
        return;
    last_.insert(port, {now, op, done, total});
    const QJsonObject line{{QStringLiteral("schema"), kSchema}, {QStringLiteral("port"), port},
                           {QStringLiteral("round"), round},    {QStringLiteral("op"), op},
                           {QStringLiteral("done"), done},      {QStringLiteral("total"), total}};
    emitLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

void JsonProgress::finished(const QString &port, int round, const QString &op,
                            const QString &result, int exitCode, qint64 bytes,
                            const QString &serial)
{
    std::lock_guard<std::mutex> lock(mutex_);
    QJsonObject line{{QStringLiteral("schema"), kSchema}, {QStringLiteral("port"), port},
                     {QStringLiteral("round"), round},    {QStringLiteral("op"), op},
                     {QStringLiteral("result"), result},  {QStringLiteral("exit"), exitCode},
                     {QStringLiteral("bytes"), bytes}};
    if (!serial.isEmpty())
        line.insert(QStringLiteral("serial"), serial);
    emitLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

void JsonProgress::emitLine(const QByteArray &line)
{
    if (!write_(line + '\n'))
        ok_ = false;
}
