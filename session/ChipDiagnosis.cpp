#include "session/ChipDiagnosis.h"

#include "ops/ChipProbe.h"
#include "ops/PartNames.h"
#include "resources/StringTable.h"
#include "session/Plan.h"
#include "session/TerminalWindow.h"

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

const KnownChip *explainNoAnswer(Link &link, TerminalWindow &window, const Plan &plan,
                                 QTextStream &err)
{
    const ProbeResult probe = probeChip(link, window, false);
    window.clearProgress();
    if (plan.verbose)
        sayLooks(probe, err);
    if (probe.end != OpEnd::Succeeded && probe.end != OpEnd::NoAnswer)
        return nullptr;
    if (!probe.chip) {
        explainNoChip(probe, err);
        return nullptr;
    }
    const Part *found = partOf(*probe.chip);
    // The chip named answered this time: the connection comes and goes.
    if (found == plan.part) {
        err << str(S::DiagComesAndGoes) << '\n';
        return nullptr;
    }
    err << str(S::ZirProbeOtherChip)
               .arg(QLatin1String(probe.chip->name), probe.looks.front().signature.hex(),
                    plan.partText, QLatin1String(found->names[0]))
        << '\n';
    return probe.chip;
}
