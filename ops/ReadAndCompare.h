#pragma once

#include "OpResult.h"
#include "files/FileFormat.h"
#include "files/ProgramImage.h"

#include <optional>

class Link;
class WindowSeam;

// How a face wants "Ler" to write its file.
struct ReadOptions
{
    std::optional<FileFormat> format; // none: Intel HEX for a HEX name, binary otherwise
    // The window keeps the bytes read before a cancel; zir promises that a regular file
    // appears whole or stays as it was.
    bool keepPartialOnCancel = true;
};

// "Ler": the whole selected memory into a file the user names.
OpResult ReadToFile(Link &link, WindowSeam &window, const ReadOptions &options = {});
// "Comparar": a binary or Intel HEX file against the first bytes of the selected memory; the
// format is the one given, or the one the file's name and content call for.
OpResult CompareWithFile(Link &link, WindowSeam &window,
                         std::optional<FileFormat> format = std::nullopt);
// "Comparar" on an image already loaded: its bytes against the selected memory.
OpResult CompareWithImage(Link &link, WindowSeam &window, const vetorbyte &image);
