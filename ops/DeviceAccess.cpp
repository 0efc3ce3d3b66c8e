#include "DeviceAccess.h"

#include "link/Link.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

bool requirePort(Link &link, WindowSeam &window)
{
    if (link.hasPort())
        return true;
    window.setStatusText(0, str(S::NoPort));
    return false;
}

void reportPortLost(Link &link, WindowSeam &window)
{
    window.setStatusText(0, str(S::PortLost));
    releaseLinesQuietly(link);
}

void releaseLinesQuietly(Link &link)
{
    try {
        link.ReleaseLines();
    } catch (const std::exception &) {
        // Nothing more can be done with a port that is gone; the error that led here is
        // the one to report.
    }
}
