#include "Plan.h"

#include "ChipSession.h"
#include "PartNames.h"
#include "ops/ChipTable.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

enum class OptionId {
    Port,
    Chip,
    Memory,
    Mode,
    Quiet,
    Force,
    Operation,
    Erase,
    NoAutoErase,
    DryRun,
    Verbose,
    NoVerify,
    Override,
    Programmer,
    Format,
    Count_
};

struct OptionEntry
{
    OptionId id;
    const char *shortName; // nullptr: long form only
    const char *longName;  // nullptr: short form only
    bool takesValue;
    unsigned needs; // the OptionSet bit a call must have, 0 for every device call
};

constexpr OptionEntry kOptions[] = {
    {OptionId::Port, "-P", "--port", true, 0},
    {OptionId::Chip, "-p", "--chip", true, 0},
    {OptionId::Memory, "-m", "--memory", true, MemoryOption},
    {OptionId::Mode, nullptr, "--mode", true, ModeOption},
    {OptionId::Quiet, "-q", "--quiet", false, 0},
    {OptionId::Force, nullptr, "--force", false, ForceOption},
    {OptionId::Operation, "-U", nullptr, true, ListOptions},
    {OptionId::Erase, "-e", "--erase", false, ListOptions},
    {OptionId::NoAutoErase, "-D", nullptr, false, ListOptions},
    {OptionId::DryRun, "-n", "--dry-run", false, ListOptions},
    {OptionId::Verbose, "-v", "--verbose", false, 0},
    {OptionId::NoVerify, "-V", nullptr, false, ListOptions},
    {OptionId::Override, "-F", nullptr, false, OverrideOption},
    {OptionId::Programmer, "-c", nullptr, true, ListOptions},
    {OptionId::Format, "-f", "--format", true, FormatOption},
};

// The "Gravação" modes by their command-line names, in mode order.
constexpr const char *kModeNames[] = {"normal", "diferencial", "rapida"};

constexpr const char *kAutoPart = "auto";

QString checkPartFits(const QString &label, Plan &plan);

const OptionEntry *findOption(const QString &name)
{
    for (const OptionEntry &entry : kOptions) {
        if ((entry.shortName && name == QLatin1String(entry.shortName)) ||
            (entry.longName && name == QLatin1String(entry.longName)))
            return &entry;
    }
    return nullptr;
}

// An operation list has no verb to name in its messages.
QString said(const QString &text)
{
    QString shown = text;
    return shown.replace(QLatin1String("zir : "), QLatin1String("zir: "));
}

struct Words
{
    QString values[size_t(OptionId::Count_)];
    int given[size_t(OptionId::Count_)] = {};
    QStringList operations;

    const QString &value(OptionId id) const { return values[size_t(id)]; }
    bool has(OptionId id) const { return given[size_t(id)] > 0; }
};

// Sorts the words into options and arguments; returns the usage error, or an empty text.
QString readWords(const QString &label, const QStringList &words, unsigned optionSet, Words &read,
                  QStringList &arguments)
{
    bool optionsEnded = false;
    for (int i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        if (optionsEnded || word == QLatin1String("-") || !word.startsWith(QLatin1Char('-'))) {
            arguments << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const bool isLong = word.startsWith(QLatin1String("--"));
        int split = isLong ? word.indexOf('=') : -1;
        // A short option's value may follow it directly: -pm8, -Uflash:w:main.hex.
        const OptionEntry *glued = isLong ? nullptr : findOption(word.left(2));
        if (glued && glued->takesValue && word.size() > 2)
            split = 2;
        const QString name = split < 0 ? word : word.left(split);
        const OptionEntry *entry = findOption(name);
        if (!entry || (!entry->takesValue && split >= 0))
            return str(S::ZirUnknownOption).arg(label, word);
        if (entry->needs & ~optionSet)
            return str(S::ZirOptionNotHere).arg(label, name);
        const size_t index = size_t(entry->id);
        ++read.given[index];
        if (!entry->takesValue)
            continue;
        QString value;
        if (split >= 0)
            value = word.mid(split + (isLong ? 1 : 0));
        else if (i + 1 < words.size())
            value = words[++i];
        if (value.isEmpty())
            return str(S::ZirOptionNeedsValue).arg(label, name);
        read.values[index] = value;
        if (entry->id == OptionId::Operation)
            read.operations << value;
    }
    return QString();
}

QString checkPlan(const QString &label, const Words &read, unsigned optionSet, int argumentCount,
                  const QString &synopsis, const QString &portVariable, Plan &plan)
{
    plan.quiet = read.has(OptionId::Quiet);
    plan.force = read.has(OptionId::Force);
    plan.overrideSignature = read.has(OptionId::Override);
    plan.dryRun = read.has(OptionId::DryRun);
    plan.verbose = read.has(OptionId::Verbose);
    plan.erase = read.has(OptionId::Erase);
    plan.noAutoErase = read.has(OptionId::NoAutoErase);
    plan.programmer = read.value(OptionId::Programmer);
    plan.port = read.has(OptionId::Port) ? read.value(OptionId::Port) : portVariable;

    plan.partText = read.value(OptionId::Chip);
    plan.operationTexts = read.operations;
    plan.autoPart = plan.partText.compare(QLatin1String(kAutoPart), Qt::CaseInsensitive) == 0 ||
                    (plan.partText.isEmpty() && (optionSet & FindsChipItself));
    if (!plan.partText.isEmpty() && !plan.autoPart) {
        plan.part = partByName(plan.partText);
        if (!plan.part)
            return str(S::ZirUnknownChip).arg(label, plan.partText);
        plan.chip = &chipRowOf(*plan.part);
    }
    const QString memory = read.value(OptionId::Memory);
    if (!memory.isEmpty() && memory != QLatin1String("flash") && memory != QLatin1String("eeprom"))
        return str(S::ZirUnknownMemory).arg(label, memory);
    plan.eeprom = memory == QLatin1String("eeprom");
    const QString mode = read.value(OptionId::Mode);
    if (!mode.isEmpty()) {
        const auto *found = std::find_if(std::begin(kModeNames), std::end(kModeNames),
                                         [&](const char *m) { return mode == QLatin1String(m); });
        if (found == std::end(kModeNames) && mode != QStringLiteral("rápida"))
            return str(S::ZirUnknownMode).arg(label, mode);
        plan.mode = found == std::end(kModeNames) ? 2 : int(found - kModeNames);
    }
    const QString format = read.value(OptionId::Format);
    if (!format.isEmpty()) {
        plan.format = formatByWord(format);
        if (!plan.format)
            return str(S::ZirUnknownFormat).arg(label, format);
    }
    if (read.has(OptionId::NoVerify))
        return str(S::ZirNoVerifyRefused);

    if (plan.port.isEmpty())
        return str(S::ZirNeedsPort).arg(label);
    if (!plan.part && !plan.autoPart)
        return str(S::ZirNeedsChip).arg(label);
    if (argumentCount >= 0 && plan.arguments.size() != argumentCount)
        return str(S::ZirWrongArguments).arg(label, label + QLatin1Char(' ') + synopsis);
    return plan.autoPart ? QString() : checkPartFits(label, plan);
}

// What the call asks of the part: a memory, a mode and operations it has.
QString checkPartFits(const QString &label, Plan &plan)
{
    const ChipRow &row = *plan.chip;
    if (plan.eeprom && row.eepromCode == 0)
        return str(S::ZirNoEeprom).arg(label, chipName(row));
    if (plan.mode == 1 && !row.controls.diferencial)
        return str(S::ZirNoDiferencial).arg(label, chipName(row));
    for (const QString &text : plan.operationTexts) {
        Operation operation;
        const QString problem = parseOperation(text, *plan.part, plan.force, operation);
        if (!problem.isEmpty())
            return problem;
        plan.operations.push_back(operation);
    }
    return QString();
}

} // namespace

QString parsePlan(const QString &label, const QStringList &words, unsigned optionSet,
                  int argumentCount, const QString &synopsis, const QString &portVariable,
                  Plan &plan)
{
    Words read;
    QString problem = readWords(label, words, optionSet, read, plan.arguments);
    if (problem.isEmpty() && (optionSet & ListOptions) && !plan.arguments.isEmpty())
        problem = str(S::ZirUnexpectedArgument).arg(plan.arguments.first());
    if (problem.isEmpty())
        problem = checkPlan(label, read, optionSet, argumentCount, synopsis, portVariable, plan);
    return said(problem);
}

QString setFoundPart(const QString &label, const Part &part, Plan &plan)
{
    plan.part = &part;
    plan.chip = &chipRowOf(part);
    plan.partText = str(S::ZirAutoPartText).arg(QLatin1String(part.name));
    return said(checkPartFits(label, plan));
}

QStringList planArguments(const QStringList &words)
{
    QStringList arguments;
    for (int i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        if (word == QLatin1String("--"))
            return arguments + words.mid(i + 1);
        if (word == QLatin1String("-") || !word.startsWith(QLatin1Char('-')))
            arguments << word;
        else if (const OptionEntry *entry = findOption(word); entry && entry->takesValue)
            ++i; // a value glued on (-pm8, --port=x) is part of the word
    }
    return arguments;
}
