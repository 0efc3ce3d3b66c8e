#pragma once

#include "PortRunner.h"
#include "ProductionOptions.h"

#include <QString>
#include <functional>
#include <optional>

class QTextStream;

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
