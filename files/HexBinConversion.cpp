#include "HexBinConversion.h"

#include "files/FileAccess.h"
#include "files/HexFile.h"
#include "files/ProgramImage.h"
#include "resources/StringTable.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

// Addresses past this need extended records, which the writer does not produce.
constexpr qint64 kMaxHexImage = 0x10000;

[[noreturn]] void throwTooLargeForHex(const QString &binFileName, qint64 size)
{
    throw std::runtime_error(str(S::BinTooLargeForHex).arg(binFileName).arg(size).toStdString());
}

} // namespace

QByteArray binaryFromHexFile(const QString &hexFileName)
{
    vetorbyte image;
    const qint32 length = LoadHexImage(hexFileName, image);
    return QByteArray(reinterpret_cast<const char *>(image.data()), length);
}

QByteArray readBinaryForHex(const QString &binFileName)
{
    // A regular file is measured before it is read, so that its real size is named.
    const QFileInfo info(binFileName);
    const qint64 size = isStandardStream(binFileName) || !info.isFile() ? 0 : info.size();
    if (size > kMaxHexImage)
        throwTooLargeForHex(binFileName, size);
    try {
        return readWholeFile(binFileName, kMaxHexImage);
    } catch (const FileTooLargeError &) {
        // A stream (/dev/zero, a pipe) has no size to name, only the limit it passed.
        throw std::runtime_error(
            str(S::StreamTooLargeForHex).arg(binFileName).arg(kMaxHexImage).toStdString());
    }
}

QByteArray hexTextFromBinary(const QByteArray &binary)
{
    THexFile hex;
    hex.setUnusedBytes(0xFF);
    hex.setDataSize(binary.size());
    for (int i = 0; i < binary.size(); ++i) {
        hex.setDataBin(i, quint8(binary[i]));
        hex.setDataUsed(i, true);
    }
    hex.Update();
    return hex.text();
}

void saveBinaryAsHex(const QByteArray &binary, const QString &hexFileName,
                     const QString &binFileName)
{
    if (sameExistingFile(hexFileName, binFileName))
        throwFileError(S::FileCreateFailed, hexFileName, str(S::FileIsInput));
    writeWholeFile(hexFileName, hexTextFromBinary(binary));
}

void convertHexToBin(const QString &hexFileName, const QString &binFileName)
{
    if (sameExistingFile(binFileName, hexFileName))
        throwFileError(S::FileCreateFailed, binFileName, str(S::FileIsInput));
    writeWholeFile(binFileName, binaryFromHexFile(hexFileName));
}

void convertBinToHex(const QString &binFileName, const QString &hexFileName)
{
    saveBinaryAsHex(readBinaryForHex(binFileName), hexFileName, binFileName);
}
