#include "ProbeLines.h"

void ProbeLines::setDtr(bool asserted)
{
    log_ << QStringLiteral("DTR=%1").arg(asserted);
    chip_.setDtr(asserted);
}

void ProbeLines::setRts(bool asserted)
{
    log_ << QStringLiteral("RTS=%1").arg(asserted);
    chip_.setRts(asserted);
}

bool ProbeLines::cts()
{
    if (onCts)
        onCts();
    return chip_.cts();
}
