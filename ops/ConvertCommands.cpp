#include "ConvertCommands.h"

#include "files/FileAccess.h"
#include "files/HexBinConversion.h"
#include "seams/WindowSeam.h"
#include "resources/StringTable.h"

void HexToBinCommand(WindowSeam &window)
{
    window.setOpenFilter(str(S::FilterHex));
    const QString hexFileName = window.openFileName();
    if (hexFileName.isEmpty())
        return;
    // A faulty file is reported before the user is asked where to save.
    const QByteArray binary = binaryFromHexFile(hexFileName);
    const QString binFileName = window.saveFileName();
    if (binFileName.isEmpty())
        return;
    writeFileAtomically(binFileName, binary);
}

void BinToHexCommand(WindowSeam &window)
{
    // The open dialog keeps whatever filter the last command left.
    const QString binFileName = window.openFileName();
    if (binFileName.isEmpty())
        return;
    const QByteArray binary = readBinaryForHex(binFileName);
    const QString hexFileName = window.saveFileName();
    if (hexFileName.isEmpty())
        return;
    saveBinaryAsHex(binary, hexFileName, binFileName);
}
