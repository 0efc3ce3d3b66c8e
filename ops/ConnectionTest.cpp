#include "ConnectionTest.h"

#include "DeviceAccess.h"
#include "link/Link.h"
#include "seams/WindowSeam.h"
#include "resources/StringTable.h"

void TestConnection(Link &link, WindowSeam &window)
{
    window.setStatusText(0, QString());
    window.processEvents();
    // Asked after the events: one of them may have replaced or lost the port.
    if (!requirePort(link, window))
        return;
    whilePortHolds(link, window, [&] {
        link.EnterProgrammingMode();
        if (link.ConnectTarget())
            window.setStatusText(0, str(S::ConnectionOk));
        link.ReleaseLines();
    });
}
