#pragma once

#include "production/PortBoard.h"
#include "production/ProductionRun.h"

#include <QElapsedTimer>
#include <QSet>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class JsonProgress;
class ProductionLog;
class SerialCounter;
class QTextStream;
struct ProductionRecord;

// One production run: its ports, rounds, serial numbers, log, JSON progress and summary.
// runProduction is the way in; the steps are public so that a test can take them one by one.
class Production
{
public:
    Production(const ProductionOptions &options, const ProductionContext &context,
               const std::function<PortOutcome(const ChipRound &)> &body, QTextStream &out,
               QTextStream &err);
    ~Production();

    // The log, the counter and the JSON stream opened; the rounds; the summary.
    int run();

    // The steps of a run, each reachable on its own.
    // false, the cause said, when the log cannot be opened.
    bool openOutputs();
    // Round after round on every port; the exit code of the worst, and the last round's outcomes.
    int runRounds(std::vector<PortOutcome> &last);
    // The summary table, the failed chips and the counts.
    void report(const std::vector<PortOutcome> &last);
    PortOutcome runChip(int port, int round);
    bool startChip(int port, ChipRound &chip, PortOutcome &refused);
    void logStart(const QString &port, std::optional<quint64> serial);
    void record(PortOutcome &outcome, bool logIt);
    void advise(int port, const QString &text);
    void stop(const QString &reason);
    bool nextRound(int round, const std::vector<PortOutcome> &outcomes);
    ProductionRecord rowOf(const QString &port) const;

private:
    const ProductionOptions &options_;
    const ProductionContext &context_;
    const std::function<PortOutcome(const ChipRound &)> &body_;
    QTextStream &out_;
    QTextStream &err_;
    PortBoard board_;
    QElapsedTimer clock_;
    std::unique_ptr<SerialCounter> serials_;
    std::unique_ptr<ProductionLog> log_;
    std::unique_ptr<JsonProgress> json_;
    std::mutex outMutex_;
    QString inputHash_;
    std::atomic<int> good_{0}, failed_{0};
    std::vector<QSet<QString>> advised_;                // per port: what it has been told to check
    std::mutex mutex_;                                  // guards what follows
    std::vector<std::pair<int, PortOutcome>> failures_; // port index, outcome
    QString stopReason_;
};
