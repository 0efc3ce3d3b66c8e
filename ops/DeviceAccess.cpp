#include "DeviceAccess.h"

#include "link/Link.h"
#include "link/WindowSeam.h"
#include "resources/StringTable.h"

bool requirePort(Link &link, WindowSeam &window)
{
    if (link.hasPort())
        return true;
    window.setStatusText(0, str(S::NoPort));
    return false;
}
