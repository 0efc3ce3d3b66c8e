#include "ChipFinder.h"

#include "ChipSession.h"
#include "DeviceVerbs.h"
#include "PartNames.h"
#include "PortRunner.h"
#include "Zir.h"
#include "ops/ChipProbe.h"
#include "resources/StringTable.h"

#include <QTextStream>
#include <algorithm>

namespace {

QString familyName(ChipFamily family)
{
    return str(family == ChipFamily::Avr ? S::DiagFamilyAvr : S::DiagFamilyAt89s);
}

// The family every look saw answer, when they agree on one.
ChipFamily commonFamily(const ProbeResult &probe)
{
    const ChipFamily first = probe.looks.empty() ? ChipFamily::None : probe.looks.front().family;
    const bool same = std::all_of(probe.looks.begin(), probe.looks.end(),
                                  [&](const ProbeLook &look) { return look.family == first; });
    return same ? first : ChipFamily::None;
}

} // namespace

const Part *partOf(const KnownChip &chip)
{
    return partByName(QLatin1String(chip.name));
}

void sayLooks(const ProbeResult &probe, QTextStream &err)
{
    for (size_t i = 0; i < probe.looks.size(); ++i) {
        err << str(S::ZirProbeAttempt).arg(i + 1) << '\n';
        for (const Exchange &e : probe.looks[i].transcript)
            err << str(S::ZirProbeExchange)
                       .arg(bytesText(e.sent, e.length), bytesText(e.received, e.length))
                       .arg(e.halfClockUs)
                << '\n';
    }
}

void explainNoChip(const ProbeResult &probe, QTextStream &err)
{
    if (const ProbeLook *answered = probe.firstAnswer()) {
        err << str(S::ZirProbeIntermittent)
                   .arg(probe.looksAnswered())
                   .arg(QLatin1String(answered->chip->name), answered->signature.hex())
            << '\n'
            << str(S::DiagComesAndGoes) << '\n';
        return;
    }
    const std::vector<Transcript> looks = probe.transcripts();
    const LinkDiagnosis diagnosis = diagnoseLink(looks);
    const ChipFamily family = commonFamily(probe);
    // A family's answer with a signature nobody has is said as such, unless the bytes show
    // a fault of the board that explains it better.
    if (family != ChipFamily::None && diagnosis.faults.empty()) {
        const SignatureBytes &signature = probe.looks.back().signature;
        err << str(S::ZirProbeFamilyUnknown).arg(familyName(family), signature.hex()) << '\n';
        if (family == ChipFamily::At89s && signature.hex() == QLatin1String("FF FF FF"))
            err << str(S::ZirProbeLockedHint) << '\n';
    } else {
        for (const QString &line : diagnosis.lines())
            err << line << '\n';
    }
    err << str(S::DiagBytesRead).arg(bytesReadText(looks)) << '\n';
    if (family == ChipFamily::None)
        err << str(S::ZirProbeThreeByteChips) << '\n';
}

int findChipForTest(ChipSession &session, bool verbose, QTextStream &out, QTextStream &err)
{
    const ProbeResult probe = probeChip(session.link(), session.window());
    session.window().clearProgress();
    if (verbose)
        sayLooks(probe, err);
    if (probe.end != OpEnd::Succeeded && probe.end != OpEnd::NoAnswer) {
        OpResult ended;
        ended.end = probe.end;
        return session.finish(ended);
    }
    if (!probe.chip) {
        err << session.window().statusText(0) << '\n';
        explainNoChip(probe, err);
        return Failed;
    }
    const ProbeLook &look = probe.looks.front();
    out << session.window().statusText(0) << '\n'
        << str(S::ZirProbeFound)
               .arg(QLatin1String(probe.chip->name), look.signature.hex(),
                    QLatin1String(partOf(*probe.chip)->names[0]))
        << '\n';
    return Success;
}

int findPart(const VerbCall &call, Plan &plan)
{
    ChipSession session(call, plan);
    if (!session.open())
        return Failed;
    const ProbeResult probe = probeChip(session.link(), session.window());
    session.window().clearProgress();
    if (plan.verbose)
        sayLooks(probe, call.err);
    if (probe.end != OpEnd::Succeeded && probe.end != OpEnd::NoAnswer) {
        OpResult ended;
        ended.end = probe.end;
        return session.finish(ended);
    }
    if (!probe.chip) {
        call.err << session.window().statusText(0) << '\n';
        explainNoChip(probe, call.err);
        return Failed;
    }
    call.err << str(S::ZirAutoFound)
                    .arg(QLatin1String(probe.chip->name), probe.looks.front().signature.hex())
             << '\n';
    const QString problem = setFoundPart(QLatin1String(call.name), *partOf(*probe.chip), plan);
    if (problem.isEmpty())
        return Success;
    call.err << problem << '\n';
    return UsageError;
}

int findPartOnPorts(const QString &label, const QStringList &ports, Plan &plan,
                    const ZirEnvironment &environment, QTextStream &err)
{
    struct Found
    {
        int code = Failed;
        const Part *part = nullptr;
        QString said;
    };
    std::vector<Found> found(size_t(ports.size()));
    ZirEnvironment quiet = environment;
    quiet.errIsTerminal = false;
    runOnPorts(ports, [&](int index) {
        Plan own = plan;
        own.port = ports[index];
        Found &mine = found[size_t(index)];
        QTextStream said(&mine.said);
        const QByteArray name = label.toUtf8();
        const VerbCall call{name.constData(), "", -1, {}, said, said, quiet};
        mine.code = findPart(call, own);
        mine.part = own.part;
        said.flush();
        mine.said = mine.said.trimmed();
        return PortOutcome{};
    });
    const Part *part = found.front().part;
    const bool same = std::all_of(found.begin(), found.end(),
                                  [&](const Found &f) { return part && f.part == part; });
    if (!same) {
        err << str(S::ZirAutoPortsDisagree) << '\n';
        for (int i = 0; i < ports.size(); ++i)
            err << str(S::ZirAutoPortLine)
                       .arg(ports[i], QString(found[size_t(i)].said)
                                          .replace(QLatin1Char('\n'), QLatin1String("\n    ")))
                << '\n';
        return Failed;
    }
    err << found.front().said << '\n';
    if (found.front().code != Success)
        return found.front().code;
    setFoundPart(label, *part, plan);
    return Success;
}

void explainNoAnswer(ChipSession &session, const Plan &plan, QTextStream &err)
{
    const ProbeResult probe = probeChip(session.link(), session.window());
    session.window().clearProgress();
    if (plan.verbose)
        sayLooks(probe, err);
    if (probe.end != OpEnd::Succeeded && probe.end != OpEnd::NoAnswer)
        return;
    if (!probe.chip)
        return explainNoChip(probe, err);
    const Part *found = partOf(*probe.chip);
    // The chip named answered this time: the connection comes and goes.
    if (found == plan.part) {
        err << str(S::DiagComesAndGoes) << '\n';
        return;
    }
    err << str(S::ZirProbeOtherChip)
               .arg(QLatin1String(probe.chip->name), probe.looks.front().signature.hex(),
                    plan.partText, QLatin1String(found->names[0]))
        << '\n';
}
