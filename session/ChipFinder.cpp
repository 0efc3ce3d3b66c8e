#include "session/ChipFinder.h"

#include "ops/ChipProbe.h"
#include "ops/PartNames.h"
#include "resources/StringTable.h"
#include "session/ChipDiagnosis.h"
#include "session/ChipSession.h"

#include <QTextStream>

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
