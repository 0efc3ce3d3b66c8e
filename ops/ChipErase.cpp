#include "ChipErase.h"

#include "DeviceAccess.h"
#include "link/Clock.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "link/WindowSeam.h"
#include "resources/StringTable.h"

namespace {

const QString kEraseButton = QStringLiteral("BitBtn9");
constexpr int kEraseTimeMs = 500;

} // namespace

void ChipErase(Link &link, WindowSeam &window)
{
    ProgrammingState &state = link.state();
    const bool insideRun = state.eraseTag == 1;
    state.eraseTag = 0;
    if (!requirePort(link, window))
        return;
    if (!insideRun)
        link.EnterProgrammingMode();
    if (!link.ConnectTarget())
        return;

    window.setControlEnabled(kEraseButton, false);
    link.sendInstruction(instructionsFor(state.targetCode).chipErase);
    link.clock().sleepMs(kEraseTimeMs);
    link.ReleaseLines();
    if (!insideRun)
        window.setStatusText(0, str(S::MemoryErased));
    window.setControlEnabled(kEraseButton, true);
}
