#pragma once

class Link;
class WindowSeam;

// Every device operation asks this before EnterProgrammingMode. With no port open (the last
// open failed) there are no lines to drive: it says so in status panel 0 and returns false.
bool requirePort(Link &link, WindowSeam &window);
