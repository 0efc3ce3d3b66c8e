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

// Bytes written on their own after the image, each at its own address (a serial number): no
// erase, no padding, no other byte of the chip touched. On the ATmega8 flash each page they
// touch is written whole, 0xFF around them, which leaves every other byte of it as it was.
struct PlacedBytes
{
    int address = 0;
    vetorbyte bytes;
};

// How a caller that loaded the image itself wants it written.
struct WriteOptions
{
    // The erase "Gravar" makes where the chip needs it; false when the caller has erased
    // once already, or was told not to.
    bool eraseFirst = true;
    // zir: in Normal and Diferencial one more pass after the last write reads back every
    // byte written, so that a later write that landed on an earlier byte is seen. The
    // ATmega8 flash's verify pass in Normal is that pass already.
    bool finalPass = false;
    // Read back after the last write in every mode.
    PlacedBytes placed;
};

// The same run on an image already loaded, for callers that run several operations in one
// session or write bytes of their own (the image may then be empty).
OpResult ProgramLoadedImage(Link &link, WindowSeam &window, const vetorbyte &image,
                            const WriteOptions &options);

// Without an erase, flash that only takes bits from 1 to 0 (the AT89S51/52, AT89S8253 and
// ATmega8) cannot take bytes that need a 1 where it holds a 0. Reads the bytes' cells in the
// selected memory: Failed, with the first such byte as the mismatch, when one cannot be
// written; Succeeded when all can, or the memory takes any byte.
OpResult CheckWritableWithoutErase(Link &link, WindowSeam &window, const PlacedBytes &placed);

// True when "Gravar" erases the chip before writing this target code in this mode.
bool erasesBeforeWriting(int targetCode, quint8 mode);
