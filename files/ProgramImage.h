#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

class WindowSeam;

using vetorbyte = std::vector<quint8>;

// Loads a .hex (any case) or raw binary file into image and returns the number of bytes meant
// for the chip; 0 after the "too large" box. On any error image is left as it was.
qint32 LoadProgramImage(const QString &fileName, vetorbyte &image, WindowSeam &window);

// Size of the file named, or else of the first entry that the platform's file search
// matches with it as a wildcard pattern; -1 when nothing matches.
qint64 FileSizeOf(const QString &fileName);

// The HEX path alone: image becomes 0xFFFE bytes, 0xFF where no record stored anything, and
// the result is the highest used address + 1 (1 when no record stored anything).
qint32 LoadHexImage(const QString &fileName, vetorbyte &image);
