#include "ProductionZir.h"

#include "ChipFinder.h"
#include "ChipSession.h"
#include "Interrupts.h"
#include "PlanRun.h"
#include "ProductionRun.h"
#include "Zir.h"
#include "link/Link.h"
#include "ops/ChipTable.h"
#include "resources/StringTable.h"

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

// Every chip's serial bytes are read back on their own: Rápida checks only 15 bytes.
int readBackSerial(ChipSession &session, const SerialNumbering &numbering, quint64 number)
{
    Link &link = session.link();
    ProgrammingState &state = session.state();
    state.targetCode = memoryTargetCode(state.targetCode, numbering.eeprom);
    try {
        link.EnterProgrammingMode();
        if (!link.ConnectTarget()) {
            session.failure(str(S::CommError));
            return Failed;
        }
        int code = Success;
        for (int i = 0; i < numbering.bytes; ++i) {
            if (link.ReadTargetByte(numbering.address + i) != quint8(number >> (8 * i)))
                code = ContentsWrong;
        }
        link.ReleaseLines();
        if (code == ContentsWrong)
            session.failure(str(S::ProductionSerialNotTaken).arg(number));
        return code;
    } catch (const PortLost &) {
        session.releaseLines();
        session.failure(str(S::PortLost));
        return Failed;
    }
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

class Batch
{
public:
    // serialAlone: the plan's write of the serial number's memory is the number's alone.
    Batch(const ProductionOptions &options, const Plan &plan, const PlanInputs &inputs,
          const ZirEnvironment &environment, bool serialAlone)
        : options_(options), plan_(plan), inputs_(inputs), environment_(environment)
    {
        if (options.serial)
            serialAt_ = serialOperation(plan, *options.serial);
        if (serialAlone)
            serialWrite_ = operationName(plan.operations[size_t(serialAt_)]);
    }

    PortOutcome runChip(const ChipRound &round) const;

private:
    const ProductionOptions &options_;
    const Plan &plan_;
    const PlanInputs &inputs_;
    const ZirEnvironment &environment_;
    int serialAt_ = -1;
    QString serialWrite_; // the step a number written on its own goes by, as "serial"
};

PortOutcome Batch::runChip(const ChipRound &round) const
{
    PortOutcome outcome;
    outcome.step = kConnectStep;
    Plan plan = plan_;
    plan.port = options_.ports[round.port];
    plan.quiet = true;
    PlanInputs inputs = inputs_;
    if (round.serial) {
        vetorbyte &image = inputs.images[size_t(serialAt_)];
        QString problem;
        const auto merged = mergeSerial(*options_.serial, *round.serial, image, int(image.size()),
                                        memorySize(plan, options_.serial->eeprom),
                                        options_.serialOverwrite, &problem);
        if (!merged) {
            outcome.result = problem;
            outcome.step = kSerialStep;
            return outcome;
        }
        image = *merged;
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
    int code = Failed;
    try {
        if (session.open(window)) {
            PlanSession planSession = session.planSession();
            planSession.onChip = [&](const QString &chip, const QString &signature) {
                outcome.chip = chip;
                outcome.signature = signature;
            };
            planSession.onOperation = [&](const QString &name) {
                outcome.step = name == serialWrite_ ? kSerialStep : name;
            };
            code = runPlan(plan, inputs, planSession);
            // A dry run wrote nothing to read back.
            if (code == Success && round.serial && !plan.dryRun) {
                outcome.step = kSerialStep;
                const int bytes = options_.serial->bytes;
                round.progress(outcome.step, str(S::Comparing), 0, bytes);
                code = readBackSerial(session, *options_.serial, *round.serial);
                if (code == Success)
                    round.progress(outcome.step, str(S::Comparing), bytes, bytes);
            }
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
    const Plan filePlan = plan;
    const bool serialAlone = options.serial && serialOperation(plan, *options.serial) < 0;
    if (serialAlone) {
        // No file for that memory: the number is written on its own, after the list.
        Operation write;
        write.memory = options.serial->eeprom ? Memory::Eeprom : Memory::Flash;
        write.kind = Kind::Write;
        plan.operations.push_back(write);
        inputs.images.emplace_back();
    }
    if (options.serial) {
        const vetorbyte &image = inputs.images[size_t(serialOperation(plan, *options.serial))];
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
    for (const Operation &o : plan.operations) {
        if (o.isWrite() && !o.isByteMemory() && context.inputFile.isEmpty()) {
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
    const Batch batch(options, plan, inputs, environment, serialAlone);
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
                if (loadPlanInputs(filePlan, messages, reloaded) == Success) {
                    if (serialAlone)
                        reloaded.images.emplace_back();
                    return Batch(options, plan, reloaded, environment, serialAlone).runChip(round);
                }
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
