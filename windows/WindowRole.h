#pragma once

// Assistive tools list a program's windows by their role. A top-level QWidget (a tool
// window, the splash) would otherwise show up as a "filler" nobody announces; this gives the
// program's plain top-level windows the window role, named by their titles.
void installWindowRoles();
