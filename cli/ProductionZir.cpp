#include "ProductionZir.h"

#include "ChipFinder.h"
#include "ChipSession.h"
#include "Interrupts.h"
#include "PlanRun.h"
#include "ProductionLog.h"
#include "ProductionRun.h"
#include "Zir.h"
#include "link/ProgrammingState.h"
#include "ops/ChipTable.h"
#include "resources/StringTable.h"

#include <QTextStream>
#include <cerrno>
#include <poll.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

using Memory = Operation::Memory;
using Kind = Operation::Kind;

// A verb becomes the operation list it stands for; the others have no place in a batch.
QString planFromWords(const QString &verb, const QStringList &words,
                      const ZirEnvironment &environment, Plan &plan)
{
    const bool list = verb.isEmpty();
    const bool withFile = verb == QLatin1String("program") || verb == QLatin1String("compare");
    if (!list && !withFile && verb != QLatin1String("erase") && verb != QLatin1String("test"))
        return str(S::ProductionVerbNotHere).arg(verb);
    // As each verb takes them on one port.
    const unsigned options = list       ? ModeOption | ForceOption | ListOptions | OverrideOption
                             : withFile ? MemoryOption | ModeOption | FormatOption | OverrideOption
                             : verb == QLatin1String("erase") ? OverrideOption
                                                              : 0u;
    const QString problem = parsePlan(verb, words, options,
                                      list       ? -1
                                      : withFile ? 1
                                                 : 0,
                                      QString(), environment.portVariable, plan);
    plan.erase = plan.erase || verb == QLatin1String("erase");
    if (!problem.isEmpty() || !withFile)
        return problem;
    Operation operation;
    operation.memory = plan.eeprom ? Memory::Eeprom : Memory::Flash;
    operation.kind = verb == QLatin1String("program") ? Kind::Write : Kind::Verify;
    operation.file = plan.arguments.value(0);
    if (plan.format)
        operation.format =
            *plan.format == FileFormat::Hex ? Operation::Format::IntelHex : Operation::Format::Raw;
    plan.operations.push_back(operation);
    return QString();
}

// Where the serial number goes: the first write of its memory.
int serialOperation(const Plan &plan, const SerialNumbering &numbering)
{
    for (size_t i = 0; i < plan.operations.size(); ++i) {
        const Operation &o = plan.operations[i];
        if (o.isWrite() && o.memory == (numbering.eeprom ? Memory::Eeprom : Memory::Flash))
            return int(i);
    }
    return -1;
}

int memorySize(const Plan &plan, bool eeprom)
{
    ProgrammingState capacities;
    applyChipValues(*plan.chip, capacities);
    return eeprom ? capacities.eepromCapacity : capacities.flashCapacity;
}

// The steps of a chip that are not operations of its list, as --progress json names them.
const QString kConnectStep = QStringLiteral("connect");
const QString kSerialStep = QStringLiteral("serial");

// A memory's bytes as the passes after the run's writes read them back, for the log.
struct ReadBackLog
{
    std::map<int, quint8> bytes;
    bool written = false;
    bool complete = true; // every write to it ended with a pass over all its bytes

    void add(const std::map<int, quint8> &read)
    {
        written = true;
        complete = complete && !read.empty();
        for (const auto &[address, value] : read)
            bytes[address] = value;
    }
    // Empty where the memory was not written, or not all of it was read back.
    QString crc32() const
    {
        if (!written || !complete)
            return QString();
        QByteArray data;
        for (const auto &entry : bytes)
            data.append(char(entry.second));
        return QStringLiteral("%1").arg(crc32Of(data), 8, 16, QLatin1Char('0'));
    }
};

// A line of standard input, read a byte at a time so that nothing after it is taken, and
// given up as soon as a signal comes: the prompt must not hold Ctrl-C back until Enter.
std::optional<QString> answerFromStandardInput()
{
    QByteArray line;
    while (!InterruptGuard::requested()) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, 100);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        char c = 0;
        const ssize_t got = ready < 0 ? -1 : ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return line.isEmpty() ? std::nullopt
                                  : std::optional<QString>(QString::fromLocal8Bit(line));
        if (c == '\n')
            return QString::fromLocal8Bit(line);
        line += c;
    }
    return std::nullopt;
}

class Batch
{
public:
    Batch(const ProductionOptions &options, const Plan &plan, const PlanInputs &inputs,
          const ZirEnvironment &environment, int inputAt)
        : options_(options), plan_(plan), inputs_(inputs), environment_(environment),
          inputAt_(inputAt)
    {
        if (options.serial)
            serialAt_ = serialOperation(plan, *options.serial);
    }

    PortOutcome runChip(const ChipRound &round) const;

private:
    const ProductionOptions &options_;
    const Plan &plan_;
    const PlanInputs &inputs_;
    const ZirEnvironment &environment_;
    int inputAt_; // the operation whose file the log names, -1 for none
    int serialAt_ = -1;
};

PortOutcome Batch::runChip(const ChipRound &round) const
{
    PortOutcome outcome;
    outcome.step = kConnectStep;
    Plan plan = plan_;
    plan.port = options_.ports[round.port];
    plan.quiet = true;
    PlanInputs inputs = inputs_;
    if (inputAt_ >= 0)
        outcome.inputSha256 = QString::fromLatin1(inputs.sha256[size_t(inputAt_)].toHex());
    if (round.serial) {
        const SerialNumbering &numbering = *options_.serial;
        const vetorbyte image = serialAt_ >= 0 ? inputs.images[size_t(serialAt_)] : vetorbyte();
        QString problem;
        const auto merged =
            mergeSerial(numbering, *round.serial, image, int(image.size()),
                        memorySize(plan, numbering.eeprom), options_.serialOverwrite, &problem);
        if (!merged) {
            outcome.result = problem;
            outcome.step = kSerialStep;
            return outcome;
        }
        if (serialAt_ >= 0)
            inputs.images[size_t(serialAt_)] = merged->image;
        inputs.serial = PlanInputs::Serial{numbering.eeprom ? Memory::Eeprom : Memory::Flash,
                                           serialAt_,
                                           merged->placed,
                                           *round.serial,
                                           numbering.address,
                                           numbering.bytes};
    }
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    ZirEnvironment environment = environment_;
    environment.errIsTerminal = false;
    const VerbCall call{"", "", -1, {}, out, err, environment};
    ChipSession session(call, plan);
    QString cause;
    QStringList advice;
    session.reportTo(
        [&](const QString &text) {
            if (cause.isEmpty())
                cause = text;
        },
        [&](const QString &text) { advice << text; });
    TerminalWindow::Options window;
    window.force = plan.force;
    window.progressTo = [&](const QString &status, int done, int total) {
        round.progress(outcome.step, status, done, total);
    };
    ReadBackLog readBack[2]; // flash, EEPROM
    int code = Failed;
    try {
        if (session.open(window)) {
            PlanSession planSession = session.planSession();
            planSession.onChip = [&](const QString &chip, const QString &signature) {
                outcome.chip = chip;
                outcome.signature = signature;
            };
            planSession.onOperation = [&](const QString &name) { outcome.step = name; };
            planSession.onReadBack = [&](Memory memory, const std::map<int, quint8> &read) {
                if (memory == Memory::Flash || memory == Memory::Eeprom)
                    readBack[memory == Memory::Eeprom].add(read);
            };
            code = runPlan(plan, inputs, planSession);
        }
    } catch (const std::exception &e) {
        session.releaseLines();
        session.failure(QString::fromUtf8(e.what()));
        code = Failed;
    }
    out.flush();
    err.flush();
    const QString said = (outText + errText).trimmed();
    if (!said.isEmpty())
        round.message(said);
    for (const QString &text : advice)
        round.advise(text);
    outcome.exitCode = code;
    if (code == Success) {
        outcome.result = str(S::Done);
        for (size_t i = 0; i < plan.operations.size(); ++i) {
            if (plan.operations[i].isWrite())
                outcome.bytes += qint64(inputs.images[i].size());
        }
        if (inputs.serial)
            outcome.bytes += qint64(inputs.serial->bytes.bytes.size());
        outcome.crc32Flash = readBack[0].crc32();
        outcome.crc32Eeprom = readBack[1].crc32();
    } else {
        outcome.result = InterruptGuard::requested() ? str(S::ZirInterrupted)
                         : cause.isEmpty()           ? said.section(QLatin1Char('\n'), -1)
                                                     : cause;
    }
    return outcome;
}

} // namespace

bool wantsProduction(const QStringList &arguments)
{
    QStringList words = arguments;
    ProductionOptions options;
    // A production option that is wrong is said as such, not as an unknown option.
    return !extractProductionOptions(words, options).isEmpty() || options.wanted();
}

int productionCall(const QStringList &arguments, QTextStream &out, QTextStream &err,
                   const ZirEnvironment &environment)
{
    QStringList words = arguments;
    const QString verb = !words.isEmpty() && !words.first().startsWith(QLatin1Char('-'))
                             ? words.takeFirst()
                             : QString();
    ProductionOptions options;
    QString problem = extractProductionOptions(words, options);
    Plan plan;
    if (problem.isEmpty())
        problem = planFromWords(verb, words, environment, plan);
    // -p auto: every port's chip first; what the call asks is checked against it.
    if (problem.isEmpty() && plan.autoPart) {
        if (const int code = findPartOnPorts(verb, options.ports, plan, environment, err))
            return code;
    }
    for (const Operation &o : plan.operations) {
        if (!problem.isEmpty())
            break;
        if (o.kind == Kind::Read && (options.jsonProgress || options.ports.size() > 1))
            problem = str(S::ProductionNoRead);
    }
    if (problem.isEmpty() && options.watch && plan.operations.empty())
        problem = str(S::ProductionWatchNeedsFile);
    if (!problem.isEmpty()) {
        err << problem << '\n';
        return UsageError;
    }
    PlanInputs inputs;
    if (const int code = loadPlanInputs(plan, err, inputs))
        return code;
    if (options.serial) {
        // Checked once here rather than on every chip: the number fits its memory and stays
        // off the file's data unless told.
        const int at = serialOperation(plan, *options.serial);
        const vetorbyte image = at >= 0 ? inputs.images[size_t(at)] : vetorbyte();
        if (!mergeSerial(*options.serial, options.serial->start, image, int(image.size()),
                         memorySize(plan, options.serial->eeprom), options.serialOverwrite,
                         &problem)) {
            err << problem << '\n';
            return UsageError;
        }
    }

    InterruptGuard guard;
    ProductionContext context;
    context.operationsText = arguments.join(QLatin1Char(' '));
    int inputAt = -1;
    for (size_t i = 0; i < plan.operations.size() && inputAt < 0; ++i) {
        const Operation &o = plan.operations[i];
        if (o.isWrite() && !o.isByteMemory()) {
            inputAt = int(i);
            context.inputFile = o.file;
            context.inputIsHex =
                o.format == Operation::Format::IntelHex ||
                (o.format == Operation::Format::Auto && formatByName(o.file) == FileFormat::Hex);
        }
    }
    context.answer = answerFromStandardInput;
    context.errIsTerminal = environment.errIsTerminal;
    context.dryRun = plan.dryRun;
    context.interrupted = [] { return InterruptGuard::requested(); };
    context.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    const Batch batch(options, plan, inputs, environment, inputAt);
    // A watched file is loaded again for every round it changes.
    const int code = runProduction(
        options, context,
        [&](const ChipRound &round) {
            if (!options.watch || round.round == 1)
                return batch.runChip(round);
            PlanInputs reloaded;
            QString said;
            QTextStream messages(&said);
            try {
                if (loadPlanInputs(plan, messages, reloaded) == Success)
                    return Batch(options, plan, reloaded, environment, inputAt).runChip(round);
            } catch (const std::exception &e) {
                messages << QString::fromUtf8(e.what());
            }
            messages.flush();
            PortOutcome failed;
            failed.result = said.simplified();
            failed.step = QStringLiteral("load");
            return failed;
        },
        out, err);
    return InterruptGuard::requested() ? InterruptGuard::exitCode() : code;
}
