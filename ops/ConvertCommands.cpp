#include "ConvertCommands.h"

#include "files/FileAccess.h"
#include "files/HexBinConversion.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

namespace {

// Each conversion names the formats it reads and writes, so that neither dialog offers the
// filter or appends the extension that the last command left.
void nameFormats(WindowSeam &window, S openFilter, S saveFilter, S saveExtension)
{
    window.setOpenFilter(str(openFilter));
    window.setSaveFilter(str(saveFilter));
    window.setSaveDefaultExt(str(saveExtension));
}

} // namespace

void HexToBinCommand(WindowSeam &window)
{
    nameFormats(window, S::FilterHex, S::FilterBin, S::ExtBin);
    const QString hexFileName = window.openFileName();
    if (hexFileName.isEmpty())
        return;
    // A faulty file is reported before the user is asked where to save.
    const QByteArray binary = binaryFromHexFile(hexFileName);
    const QString binFileName = window.saveFileName();
    if (binFileName.isEmpty())
        return;
    writeWholeFile(binFileName, binary);
}

void BinToHexCommand(WindowSeam &window)
{
    nameFormats(window, S::FilterBin, S::FilterHex, S::ExtHex);
    const QString binFileName = window.openFileName();
    if (binFileName.isEmpty())
        return;
    const QByteArray binary = readBinaryForHex(binFileName);
    const QString hexFileName = window.saveFileName();
    if (hexFileName.isEmpty())
        return;
    saveBinaryAsHex(binary, hexFileName, binFileName);
}
