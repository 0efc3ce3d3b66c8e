#include "link/FtdiLines.h"

#include "link/PortOpenError.h"
#include "seams/FtdiDevice.h"

std::unique_ptr<SerialLines> openFtdiLines(std::unique_ptr<FtdiDevice>, Clock &)
{
    throw PortOpenError(QStringLiteral("FT232R lines not built yet"));
}
