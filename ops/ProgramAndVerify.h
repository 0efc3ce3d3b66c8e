#pragma once

#include "OpResult.h"
#include "files/FileFormat.h"
#include "files/ProgramImage.h"

#include <optional>

class Link;
class WindowSeam;

// "Gravar": loads the pending file (or asks for one), checks it against the selected memory,
// erases the flash where the chip needs it and writes and verifies every byte in the state's
// programming mode. The memory selection is the window's "RadioButton2" ("eeprom"). The file
// is read in `format` when one is given, else as its name and content say; "-" is a file of
// that name, as every name the window has.
OpResult ProgramAndVerify(Link &link, WindowSeam &window,
                          std::optional<FileFormat> format = std::nullopt);

// The same run on an image already loaded, for a caller that runs several operations in one
// session: with `eraseFirst` false the erase "Gravar" makes is left out, the caller having
// erased once already (or having been told not to).
OpResult ProgramLoadedImage(Link &link, WindowSeam &window, const vetorbyte &image,
                            bool eraseFirst);

// True when "Gravar" erases the chip before writing this target code in this mode.
bool erasesBeforeWriting(int targetCode, quint8 mode);
