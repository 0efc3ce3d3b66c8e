#pragma once

#include "resources/StringTable.h"
#include "seams/SerialLines.h"

class Link;
class WindowSeam;

// A result text: one longer than its status panel is shown there in its short form, and in
// full wherever there is room (tooltip, screen reader, terminal).
void showResult(WindowSeam &window, int panel, S sentence);

// Every device operation asks this before EnterProgrammingMode. With no port open (the last
// open failed) there are no lines to drive: it says so in status panel 0 and returns false.
bool requirePort(Link &link, WindowSeam &window);

// A port lost in the middle of an operation: said in status panel 0, and the lines released
// as far as the port still allows.
void reportPortLost(Link &link, WindowSeam &window);

// For the error paths: the lines released if the port still allows it.
void releaseLinesQuietly(Link &link);

// Runs the body of a device operation; a port lost on the way ends it with reportPortLost
// instead of passing for a chip's answer.
template <typename Body> bool whilePortHolds(Link &link, WindowSeam &window, Body &&body)
{
    try {
        body();
        return true;
    } catch (const PortLost &) {
        reportPortLost(link, window);
        return false;
    }
}
