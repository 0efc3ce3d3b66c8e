#pragma once

#include "production/PortBoard.h"
#include "production/PortRunner.h"
#include "production/ProductionOptions.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class JsonProgress;
class ProductionLog;
class SerialCounter;
class QTextStream;
struct ProductionRecord;

// One chip's round on one port, as the production run hands it to the body.
struct ChipRound
{
    int port = 0;  // index into the options' ports
    int round = 1; // from 1
    std::optional<quint64> serial;
    // The body's progress and messages; the run shows them on the board and as JSON lines.
    std::function<void(const QString &op, const QString &status, qint64 done, qint64 total)>
        progress;
    std::function<void(const QString &text)> message;
    // What to check, said once per port however often its chips call for it.
    std::function<void(const QString &text)> advise;
};

struct ProductionContext
{
    QString operationsText; // for the log: the operation list or the verb and its words
    QString inputFile;      // for the log's name and hash, and what --watch watches
    bool inputIsHex = false;
    // The operator's answer to the next-chip prompt, one line; nothing at the end of the
    // input or when a signal came while it was awaited.
    std::function<std::optional<QString>()> answer;
    bool errIsTerminal = false;
    bool dryRun = false; // -n: the counter is read, never advanced, and nothing is logged
    // A signal asked the run to stop (at the next instruction boundary of every port).
    std::function<bool()> interrupted;
    std::function<void(int)> sleepMs; // how --watch lets time pass
};

// Runs the body for every port at once, round after round, with serial numbers, the log, the
// JSON progress and the summary. Before a chip is touched its number is taken and its row
// written; a row that cannot be written, or a number that cannot be taken, fails that chip
// and ends the run after the round. Returns the exit code of the whole run.
int runProduction(const ProductionOptions &options, const ProductionContext &context,
                  const std::function<PortOutcome(const ChipRound &)> &body, QTextStream &out,
                  QTextStream &err);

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
