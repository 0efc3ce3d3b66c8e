#pragma once

#include "files/FileFormat.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

class WindowSeam;

using vetorbyte = std::vector<quint8>;

// Loads an Intel HEX or raw binary file into image and returns the number of bytes meant for
// the chip; 0 after the "too large" box, or when the user declined to choose a format. On
// any error image is left as it was.
qint32 LoadProgramImage(const QString &fileName, vetorbyte &image, WindowSeam &window);

// What a load came to, for callers that tell its ends apart.
struct ImageLoad
{
    enum class End { Loaded, TooLarge, Declined };
    End end = End::Loaded;
    qint32 length = 0;       // as LoadProgramImage returns it
    bool storesData = false; // some byte of the image came from the file
};

// The format is chosen by chooseInputFormat; a file whose name says binary but which holds
// Intel HEX text makes the window ask how to read it (Declined when the user cancels).
ImageLoad loadImage(const QString &fileName, vetorbyte &image, WindowSeam &window,
                    std::optional<FileFormat> given = std::nullopt);

// A file's content already read, in the format given: for callers that chose the format
// themselves and ask nothing.
ImageLoad imageFromContent(const QByteArray &content, FileFormat format, vetorbyte &image);

// Size of the file named, or else of the first entry that the platform's file search
// matches with it as a wildcard pattern; -1 when nothing matches.
qint64 FileSizeOf(const QString &fileName);

// The HEX path alone: image becomes 0xFFFE bytes, 0xFF where no record stored anything, and
// the result is the highest used address + 1 (1 when no record stored anything).
qint32 LoadHexImage(const QString &fileName, vetorbyte &image);
