#pragma once

#include "files/ProgramImage.h"
#include "resources/StringTable.h"

#include <QString>

class WindowSeam;
struct ProgrammingState;

// What "Gravar", "Ler" and "Comparar" share: the memory selection, loading the file, the
// capacity check and the progress display.

// The "eeprom" memory button; the operations read the selection through the window.
bool eepromSelected(WindowSeam &window);
int selectedCapacity(const ProgrammingState &state, WindowSeam &window);

// Loads the image with "aguarde..." in status panel 0 while it loads, in the format given
// or else the one the file's name and content call for, the window asking where they
// disagree; a file too large gets its box. A load error leaves the panel empty, not waiting,
// and propagates.
ImageLoad loadImageForRun(const ImageSource &source, vetorbyte &image, WindowSeam &window,
                          std::optional<FileFormat> format);

// False when the load left nothing to put against a chip, with panel 0 saying why: the file
// was too large (after its box), or stores no byte (`empty`). A format question the user
// cancelled ends the run with nothing said.
bool hasDataForRun(const ImageLoad &load, WindowSeam &window, S empty);

// True when n bytes fit the selected memory; otherwise the "Erro" box of that memory.
bool fitsSelectedMemory(qint32 n, const ProgrammingState &state, WindowSeam &window);

// Before byte i of n: "i+1 de n bytes" in status panel 1, the gauge at i, events processed.
void showByteProgress(WindowSeam &window, int i, int n);

// Gauge at 0 with the range 0 to n-1.
void startGauge(WindowSeam &window, int n);
