#include "production/ChipBatch.h"

#include "link/ProgrammingState.h"
#include "lists/PlanRun.h"
#include "ops/ChipTable.h"
#include "production/ProductionLog.h"
#include "production/SerialNumbers.h"
#include "resources/StringTable.h"
#include "session/ChipSession.h"
#include "session/Interrupts.h"

#include <QTextStream>

namespace {

using Memory = Operation::Memory;

} // namespace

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

void ReadBackLog::add(const std::map<int, quint8> &read)
{
    written = true;
    complete = complete && !read.empty();
    for (const auto &[address, value] : read)
        bytes[address] = value;
}

QString ReadBackLog::crc32() const
{
    if (!written || !complete)
        return QString();
    QByteArray data;
    for (const auto &entry : bytes)
        data.append(char(entry.second));
    return QStringLiteral("%1").arg(crc32Of(data), 8, 16, QLatin1Char('0'));
}

PortOutcome Batch::runChip(const ChipRound &round) const
{
    PortOutcome outcome;
    outcome.step = Step::connect;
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
        outcome.step = Step::serial;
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
