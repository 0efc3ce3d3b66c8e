#pragma once

class WindowSeam;

// The "Ferramentas" conversions, through the window's shared open and save dialogs.
// Errors propagate as exceptions carrying their text, for the window's error guard.
void HexToBinCommand(WindowSeam &window);
void BinToHexCommand(WindowSeam &window);
