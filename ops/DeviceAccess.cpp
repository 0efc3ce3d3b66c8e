#include "DeviceAccess.h"

#include "link/Link.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

namespace {

// The texts added beyond the first design that a status panel cannot hold, each with the
// short form it shows.
struct Abridged
{
    S sentence;
    S shown;
};

constexpr Abridged kAbridged[] = {
    {S::PortLost, S::PortLostShort},
    {S::NotForThisChip, S::NotForThisChipShort},
    {S::LockNotTaken, S::LockNotTakenShort},
    {S::FuseNotTaken, S::FuseNotTakenShort},
    {S::NothingToProgram, S::NothingToProgramShort},
    {S::NothingToCompare, S::NothingToCompareShort},
    {S::FileTooLarge, S::FileTooLargeShort},
};

} // namespace

void showResult(WindowSeam &window, int panel, S sentence)
{
    for (const Abridged &a : kAbridged) {
        if (a.sentence == sentence)
            return window.setStatusAbridged(panel, str(a.shown), str(a.sentence));
    }
    window.setStatusText(panel, str(sentence));
}

bool requirePort(Link &link, WindowSeam &window)
{
    if (link.hasPort())
        return true;
    showResult(window, 0, S::NoPort);
    return false;
}

void reportPortLost(Link &link, WindowSeam &window)
{
    showResult(window, 0, S::PortLost);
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
