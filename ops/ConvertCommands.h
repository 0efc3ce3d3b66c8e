#pragma once

class WindowSeam;

// The "Ferramentas" conversions, through the window's shared open and save dialogs, each
// setting both dialogs to the formats it reads and writes.
// Errors propagate as exceptions carrying their text, for the window's error guard.
void HexToBinCommand(WindowSeam &window);
void BinToHexCommand(WindowSeam &window);
