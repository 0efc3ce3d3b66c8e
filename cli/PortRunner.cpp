#include "PortRunner.h"

#include "resources/StringTable.h"

#include <QThread>
#include <memory>

std::vector<PortOutcome> runOnPorts(const QStringList &ports,
                                    const std::function<PortOutcome(int index)> &body)
{
    std::vector<PortOutcome> outcomes(std::size_t(ports.size()));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 1; i < ports.size(); ++i) {
        threads.emplace_back(QThread::create([&, i] { outcomes[std::size_t(i)] = body(i); }));
        threads.back()->start();
    }
    if (!ports.isEmpty())
        outcomes[0] = body(0);
    for (const auto &thread : threads)
        thread->wait();
    for (int i = 0; i < ports.size(); ++i)
        outcomes[std::size_t(i)].port = ports[i];
    return outcomes;
}

int combinedExitCode(const std::vector<PortOutcome> &outcomes, bool interrupted)
{
    if (interrupted)
        return 130;
    int code = 0;
    for (const PortOutcome &outcome : outcomes) {
        if (outcome.exitCode == 130 || outcome.exitCode == 1 || outcome.exitCode == 2)
            return 1;
        if (outcome.exitCode == 3)
            code = 3;
    }
    return code;
}

namespace {

QString aligned(const QList<QStringList> &rows)
{
    std::vector<int> widths(std::size_t(rows.first().size()), 0);
    for (const QStringList &row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[std::size_t(c)] = qMax(widths[std::size_t(c)], row[c].size());
    QString table;
    for (const QStringList &row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c)
            line += row[c].leftJustified(widths[std::size_t(c)] + 2);
        table += line.trimmed() + QLatin1Char('\n');
    }
    return table;
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

QString summaryTable(const std::vector<PortOutcome> &outcomes)
{
    QList<QStringList> rows = {str(S::ProductionTableHeader).split(QLatin1Char('\t'))};
    for (const PortOutcome &o : outcomes)
        rows << QStringList{o.port,
                            orDash(o.chip),
                            o.result,
                            QString::number(o.bytes),
                            QString::number(o.seconds, 'f', 1) + QLatin1Char('s'),
                            orDash(o.serial)};
    return aligned(rows);
}

QString failedChipsTable(const std::vector<PortOutcome> &failed)
{
    if (failed.empty())
        return QString();
    QList<QStringList> rows = {str(S::ProductionFailedHeader).split(QLatin1Char('\t'))};
    for (const PortOutcome &o : failed)
        rows << QStringList{QString::number(o.round), o.port, orDash(o.serial), o.result};
    return str(S::ProductionFailedTitle) + QLatin1Char('\n') + aligned(rows);
}

QStringList splitPortList(const QStringList &given)
{
    QStringList ports;
    for (const QString &entry : given) {
        for (const QString &port : entry.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!ports.contains(port))
                ports << port;
        }
    }
    return ports;
}
