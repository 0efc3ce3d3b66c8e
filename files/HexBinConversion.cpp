#include "HexBinConversion.h"

#include <stdexcept>

QByteArray binaryFromHexFile(const QString &)
{
    throw std::runtime_error("HEX conversion is not available yet");
}

QByteArray readBinaryForHex(const QString &)
{
    throw std::runtime_error("HEX conversion is not available yet");
}

void saveBinaryAsHex(const QByteArray &, const QString &, const QString &)
{
    throw std::runtime_error("HEX conversion is not available yet");
}

void convertHexToBin(const QString &hexFileName, const QString &binFileName)
{
    (void)binFileName;
    binaryFromHexFile(hexFileName);
}

void convertBinToHex(const QString &binFileName, const QString &hexFileName)
{
    saveBinaryAsHex(readBinaryForHex(binFileName), hexFileName, binFileName);
}

void writeFileAtomically(const QString &, const QByteArray &)
{
    throw std::runtime_error("HEX conversion is not available yet");
}
