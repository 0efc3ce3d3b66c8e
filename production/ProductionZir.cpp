#include "production/ProductionZir.h"

#include "lists/PlanRun.h"
#include "ops/ChipTable.h"
#include "production/ChipBatch.h"
#include "production/PortsChipFinder.h"
#include "production/ProductionRun.h"
#include "resources/StringTable.h"
#include "session/ChipTexts.h"
#include "session/Interrupts.h"
#include "session/ZirEnvironment.h"

#include <QTextStream>
#include <cerrno>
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
    QString problem = extractProductionOptions(words, options, environment);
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
    failed.step = Step::load;
    return failed;
}

} // namespace

bool wantsProduction(const QStringList &arguments, const ZirEnvironment &environment)
{
    QStringList words = arguments;
    ProductionOptions options;
    // A production option that is wrong is said as such, not as an unknown option.
    return !extractProductionOptions(words, options, environment).isEmpty() || options.wanted();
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
