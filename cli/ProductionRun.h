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
};

struct ProductionContext
{
    QString operationsText; // for the log: the operation list or the verb and its words
    QString inputFile;      // for the log's name and hash, and what --watch watches
    bool inputIsHex = false;
    QTextStream *in = nullptr; // answers the next-chip prompt
    bool errIsTerminal = false;
    // A signal asked the run to stop (at the next instruction boundary of every port).
    std::function<bool()> interrupted;
    std::function<void(int)> sleepMs; // how --watch lets time pass
};

// Runs the body for every port at once, round after round, with serial numbers, the log, the
// JSON progress and the summary. Returns the exit code of the whole run.
int runProduction(const ProductionOptions &options, const ProductionContext &context,
                  const std::function<PortOutcome(const ChipRound &)> &body, QTextStream &out,
                  QTextStream &err);
