#include "ChipErase.h"

#include "DeviceAccess.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/Clock.h"
#include "seams/WindowSeam.h"

namespace {

const QString kEraseButton = QStringLiteral("BitBtn9");
constexpr int kEraseTimeMs = 500;

} // namespace

OpResult ChipErase(Link &link, WindowSeam &window)
{
    OpResult result;
    ProgrammingState &state = link.state();
    const bool insideRun = state.eraseTag == 1;
    state.eraseTag = 0;
    if (!requirePort(link, window))
        return result;
    bool buttonDisabled = false;
    const auto erase = [&] {
        if (!insideRun)
            link.EnterProgrammingMode();
        // A read-locked AT89S51/52 hides its signature; erasing is what unlocks it.
        if (!link.ConnectTargetOrLocked()) {
            result.end = OpEnd::NoAnswer;
            return;
        }
        window.setControlEnabled(kEraseButton, false);
        buttonDisabled = true;
        link.sendInstruction(instructionsFor(state.targetCode).chipErase, 0, 0, false);
        link.sleepAfterBits(kEraseTimeMs);
        link.ReleaseLines();
        if (!insideRun)
            window.setStatusText(0, str(S::MemoryErased));
        result.end = OpEnd::Succeeded;
    };
    // The button comes back on every path, a lost port inside a run included.
    struct Reenable
    {
        WindowSeam &window;
        bool &disabled;
        ~Reenable()
        {
            if (disabled)
                window.setControlEnabled(kEraseButton, true);
        }
    } reenable{window, buttonDisabled};
    // Inside a run a lost port is the run's to report, once.
    if (insideRun)
        erase();
    else if (!whilePortHolds(link, window, erase))
        result.end = OpEnd::PortLost;
    return result;
}
