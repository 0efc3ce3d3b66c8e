#pragma once

class TForm1;

// Creates the help, wiring-picture, hex-editor and port windows in that order, hidden, owned
// by the main window, and hands them to it.
void createOtherWindows(TForm1 &form);
