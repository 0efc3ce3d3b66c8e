#include "production/ProductionZir.h"

#include "link/ProgrammingState.h"
#include "lists/PlanRun.h"
#include "ops/ChipTable.h"
#include "production/PortsChipFinder.h"
#include "production/ProductionLog.h"
#include "production/ProductionRun.h"
#include "resources/StringTable.h"
#include "session/ChipSession.h"
#include "session/ChipTexts.h"
#include "session/Interrupts.h"
#include "session/ZirEnvironment.h"

#include <QTextStream>
#include <cerrno>
#include <map>
#include <poll.h>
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

// What one chip's run left: its exit code, what it said, the cause and advice it reported,
// and its memories as read back after the last write (flash, EEPROM).
struct ChipRun
{
    int code = Failed;
    QString said;
    QString cause;
    QStringList advice;
    ReadBackLog readBack[2];
};

// One chip of a production run, as a sequence of steps: the serial number placed in its
// image, the operation list run on the chip (connect and check the part, the one erase, each
// operation, the read-back), and the outcome its log row and the table show.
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

    // The round's serial number merged into the inputs; false with the outcome failed.
    bool placeSerial(quint64 serial, const Plan &plan, PlanInputs &inputs,
                     PortOutcome &outcome) const;
    // The operation list on the round's chip, its steps told to the outcome as they come.
    ChipRun runList(const ChipRound &round, const Plan &plan, const PlanInputs &inputs,
                    PortOutcome &outcome) const;
    // What the run says for the table, the log row and the JSON progress.
    static void settle(const ChipRun &run, const Plan &plan, const PlanInputs &inputs,
                       PortOutcome &outcome);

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
    if (round.serial && !placeSerial(*round.serial, plan, inputs, outcome))
        return outcome;
    const ChipRun run = runList(round, plan, inputs, outcome);
    if (!run.said.isEmpty())
        round.message(run.said);
    for (const QString &text : run.advice)
        round.advise(text);
    settle(run, plan, inputs, outcome);
    return outcome;
}

bool Batch::placeSerial(quint64 serial, const Plan &plan, PlanInputs &inputs,
                        PortOutcome &outcome) const
{
    const SerialNumbering &numbering = *options_.serial;
    const vetorbyte image = serialAt_ >= 0 ? inputs.images[size_t(serialAt_)] : vetorbyte();
    QString problem;
    const auto merged =
        mergeSerial(numbering, serial, image, int(image.size()), memorySize(plan, numbering.eeprom),
                    options_.serialOverwrite, &problem);
    if (!merged) {
        outcome.result = problem;
        outcome.step = kSerialStep;
        return false;
    }
    if (serialAt_ >= 0)
        inputs.images[size_t(serialAt_)] = merged->image;
    inputs.serial = PlanInputs::Serial{numbering.eeprom ? Memory::Eeprom : Memory::Flash,
                                       serialAt_,
                                       merged->placed,
                                       serial,
                                       numbering.address,
                                       numbering.bytes};
    return true;
}

ChipRun Batch::runList(const ChipRound &round, const Plan &plan, const PlanInputs &inputs,
                       PortOutcome &outcome) const
{
    ChipRun run;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    ZirEnvironment environment = environment_;
    environment.errIsTerminal = false;
    const VerbCall call{"", "", -1, {}, out, err, environment};
    ChipSession session(call, plan);
    session.reportTo(
        [&](const QString &text) {
            if (run.cause.isEmpty())
                run.cause = text;
        },
        [&](const QString &text) { run.advice << text; });
    TerminalWindow::Options window;
    window.force = plan.force;
    window.progressTo = [&](const QString &status, int done, int total) {
        round.progress(outcome.step, status, done, total);
    };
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
                    run.readBack[memory == Memory::Eeprom].add(read);
            };
            run.code = runPlan(plan, inputs, planSession);
        }
    } catch (const std::exception &e) {
        session.releaseLines();
        session.failure(QString::fromUtf8(e.what()));
        run.code = Failed;
    }
    out.flush();
    err.flush();
    run.said = (outText + errText).trimmed();
    return run;
}

void Batch::settle(const ChipRun &run, const Plan &plan, const PlanInputs &inputs,
                   PortOutcome &outcome)
{
    outcome.exitCode = run.code;
    if (run.code != Success) {
        outcome.result = InterruptGuard::requested() ? str(S::ZirInterrupted)
                         : run.cause.isEmpty()       ? run.said.section(QLatin1Char('\n'), -1)
                                                     : run.cause;
        return;
    }
    outcome.result = str(S::Done);
    for (size_t i = 0; i < plan.operations.size(); ++i) {
        if (plan.operations[i].isWrite())
            outcome.bytes += qint64(inputs.images[i].size());
    }
    if (inputs.serial)
        outcome.bytes += qint64(inputs.serial->bytes.bytes.size());
    outcome.crc32Flash = run.readBack[0].crc32();
    outcome.crc32Eeprom = run.readBack[1].crc32();
}

// Reads the call's words into the production options, the plan and its inputs, each checked
// before any port is opened (-p auto finds every port's chip first). Returns 0 or the exit
// code with the cause said.
int prepareCall(const QStringList &arguments, const ZirEnvironment &environment, QTextStream &err,
                ProductionOptions &options, Plan &plan, PlanInputs &inputs)
{
    QStringList words = arguments;
    const QString verb = !words.isEmpty() && !words.first().startsWith(QLatin1Char('-'))
                             ? words.takeFirst()
                             : QString();
    QString problem = extractProductionOptions(words, options);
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
    return Success;
}

// What the run needs from zir beyond its options; `inputAt` is set to the operation whose
// file the log names and --watch watches (-1 for none).
ProductionContext contextFor(const QStringList &arguments, const Plan &plan,
                             const ZirEnvironment &environment, int &inputAt)
{
    ProductionContext context;
    context.operationsText = arguments.join(QLatin1Char(' '));
    inputAt = -1;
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
    return context;
}

// A round after the first under --watch: the watched file loaded again, then the chip.
PortOutcome watchedRound(const ChipRound &round, const ProductionOptions &options, const Plan &plan,
                         const ZirEnvironment &environment, int inputAt)
{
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
    ProductionOptions options;
    Plan plan;
    PlanInputs inputs;
    if (const int code = prepareCall(arguments, environment, err, options, plan, inputs))
        return code;
    InterruptGuard guard;
    int inputAt = -1;
    const ProductionContext context = contextFor(arguments, plan, environment, inputAt);
    const Batch batch(options, plan, inputs, environment, inputAt);
    // A watched file is loaded again for every round it changes.
    const int code = runProduction(
        options, context,
        [&](const ChipRound &round) {
            if (!options.watch || round.round == 1)
                return batch.runChip(round);
            return watchedRound(round, options, plan, environment, inputAt);
        },
        out, err);
    return InterruptGuard::requested() ? InterruptGuard::exitCode() : code;
}
