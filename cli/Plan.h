#pragma once

#include "OperationList.h"
#include "files/FileFormat.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct ChipRow;
struct Part;

// The options a call takes beyond -P, -p, -q and -v.
enum OptionSet : unsigned {
    MemoryOption = 1,
    ModeOption = 2,
    ForceOption = 4,
    ListOptions = 8, // -U, -e, -D, -n, -V, -c: an operation list's
    FormatOption = 16,
    OverrideOption = 32,  // -F: every call that checks the chip's signature against -p
    FindsChipItself = 64, // -p may be left out: the call looks for the chip itself
};

// A command line read and checked, before any port is opened: what a run will do.
struct Plan
{
    QString port;
    const Part *part = nullptr;
    QString partText;      // as the user typed it, for the messages
    bool autoPart = false; // -p auto (or no -p where the call finds the chip itself): the part
                           // and the checks against it wait for the chip found on the port
    const ChipRow *chip = nullptr;
    bool eeprom = false;
    int mode = 0;
    std::optional<FileFormat> format; // -f: the file's format, instead of its name's
    bool quiet = false;
    bool force = false;             // --force: fuse bytes that program RSTDISBL
    bool overrideSignature = false; // -F
    bool dryRun = false;            // -n
    bool verbose = false;           // -v
    bool erase = false;             // -e
    bool noAutoErase = false;       // -D
    QString programmer;             // -c, taken and ignored
    std::vector<Operation> operations;
    QStringList operationTexts; // the -U values as given
    QStringList arguments;      // a verb's words that are not options
};

// Reads a verb's words (label: the verb) or an operation list's (label empty) into the plan;
// returns the usage error, or an empty text. `portVariable` stands in for a missing -P.
QString parsePlan(const QString &label, const QStringList &words, unsigned optionSet,
                  int argumentCount, const QString &synopsis, const QString &portVariable,
                  Plan &plan);

// -p auto: the part found on the port, and the checks that waited for it; returns the usage
// error, or an empty text.
QString setFoundPart(const QString &label, const Part &part, Plan &plan);

// The words of a call that are neither options nor their values, as parsePlan sorts them;
// words it does not know count as options without a value.
QStringList planArguments(const QStringList &words);
