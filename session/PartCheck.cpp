#include "session/PartCheck.h"

#include "link/Link.h"
#include "session/Narration.h"
#include "ops/ConnectionTest.h"
#include "ops/PartNames.h"
#include "ops/SignatureBytes.h"
#include "resources/StringTable.h"
#include "session/ChipTexts.h"
#include "session/ExitCode.h"
#include "session/Plan.h"
#include "session/PlanSession.h"
#include "session/TerminalWindow.h"

#include <QTextStream>

namespace {

constexpr quint8 kAtmel = 0x1E; // the first signature byte of every chip that has one here

} // namespace

int checkPart(const Plan &plan, PlanSession &session, bool erasesFirst, bool *hidden)
{
    SignatureBytes signature;
    const OpResult tested = TestConnection(session.link, session.window, &signature, erasesFirst);
    if (tested.end != OpEnd::Succeeded)
        return session.finish(tested);
    session.window.clearProgress(); // what is said next starts its own line
    const Part &part = *plan.part;
    QTextStream &err = session.err;
    // Only a chip let in by its locked echo reads another maker here; without the erase to
    // come, a wrong first byte is a wrong chip like any other.
    if (erasesFirst && signature.count > 0 && signature.bytes[0] != kAtmel) {
        if (hidden)
            *hidden = true;
        err << str(S::ZirSignatureHidden).arg(QLatin1String(part.name)) << '\n';
        return Success;
    }
    const KnownChip *known = chipBySignature(signature);
    // Page mode only where the chip has said it is one that has it.
    session.link.allowCodePages(known && known->codePages);
    if (session.onChip)
        session.onChip(known ? QLatin1String(known->name) : QLatin1String(part.name),
                       signature.hex());
    if (plan.verbose)
        err << (signature.count == 0
                    ? str(S::ZirNoSignature).arg(QLatin1String(part.name))
                    : str(S::ZirVerboseChip)
                          .arg(known ? QLatin1String(known->name) : QStringLiteral("?"),
                               signature.hex()))
            << '\n'
            << settleText(session.link) << '\n';
    if (!part.hasSignature || (known && qstrcmp(known->name, part.name) == 0))
        return Success;
    const QString mismatch =
        known ? str(S::ZirPartMismatch).arg(plan.partText, QLatin1String(known->name))
              : str(S::ZirPartMismatchUnknown).arg(plan.partText, signature.hex());
    if (!plan.overrideSignature) {
        session.failure(mismatch, QString());
        session.advise(str(S::ZirPartForceHint));
        return Failed;
    }
    err << mismatch << '\n';
    err << str(S::ZirPartForced) << '\n';
    return Success;
}
