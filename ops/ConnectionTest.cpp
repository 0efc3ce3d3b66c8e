#include "ConnectionTest.h"

#include "DeviceAccess.h"
#include "LinkDiagnosis.h"
#include "SignatureBytes.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

OpResult TestConnection(Link &link, WindowSeam &window, SignatureBytes *signature,
                        bool lockedAnswers)
{
    OpResult result;
    window.setStatusText(0, QString());
    window.processEvents();
    // Asked after the events: one of them may have replaced or lost the port.
    if (!requirePort(link, window))
        return result;
    const bool held = whilePortHolds(link, window, [&] {
        link.EnterProgrammingMode();
        if (lockedAnswers ? link.ConnectTargetOrLocked() : link.ConnectTarget()) {
            if (signature)
                *signature = readSignatureBytes(link);
            window.setStatusText(0, str(S::ConnectionOk));
            result.end = OpEnd::Succeeded;
        } else {
            result.end = OpEnd::NoAnswer;
        }
        link.ReleaseLines();
    });
    if (!held)
        result.end = OpEnd::PortLost;
    return result;
}

OpResult TestConnectionExplained(Link &link, WindowSeam &window)
{
    Transcript transcript;
    OpResult result;
    {
        const TranscriptScope recording(link, transcript);
        result = TestConnection(link, window);
    }
    if (result.end != OpEnd::NoAnswer)
        return result;
    const LinkDiagnosis diagnosis =
        diagnoseLink({transcript}, familyOfTargetCode(link.state().targetCode));
    const QString said = str(S::CommError);
    window.setStatusAbridged(
        0, said, said + QStringLiteral(". ") + diagnosis.lines().join(QLatin1Char(' ')));
    return result;
}
