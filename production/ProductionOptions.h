#pragma once

#include "production/SerialNumbers.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ZirEnvironment;

// What turns one zir call into a production run: several ports, rounds, serial numbers, a log,
// machine-readable progress, a watched input.
struct ProductionOptions
{
    QStringList ports; // every -P, comma lists split, in order
    bool repeat = false;
    int rounds = 0; // --repeat N; 0: until q or the end of the input
    std::optional<SerialNumbering> serial;
    QString serialFile;
    bool serialOverwrite = false;
    QString logFile;
    bool jsonProgress = false;
    bool watch = false;

    // Anything beyond the one port and one chip of a plain call.
    bool wanted() const
    {
        return ports.size() > 1 || repeat || serial || !serialFile.isEmpty() || serialOverwrite ||
               !logFile.isEmpty() || jsonProgress || watch;
    }
};

// Takes the production options and every -P out of words (the rest is left for the verb or
// the operation list, with the first port put back as one -P). Returns the usage error, or
// an empty text.
QString extractProductionOptions(QStringList &words, ProductionOptions &options,
                                 const ZirEnvironment &environment);
