#include "HexBinConversion.h"

#include "files/FileAccess.h"
#include "files/HexFile.h"
#include "files/ProgramImage.h"
#include "resources/StringTable.h"

#include <QFile>
#include <stdexcept>

namespace {

// Addresses past this need extended records, which the writer does not produce.
constexpr qint64 kMaxHexImage = 0x10000;

} // namespace

QByteArray binaryFromHexFile(const QString &hexFileName)
{
    vetorbyte image;
    const qint32 length = LoadHexImage(hexFileName, image);
    return QByteArray(reinterpret_cast<const char *>(image.data()), length);
}

QByteArray readBinaryForHex(const QString &binFileName)
{
    QFile file(binFileName);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(S::FileOpenFailed, binFileName, file.errorString());
    if (file.size() > kMaxHexImage)
        throw std::runtime_error(
            str(S::BinTooLargeForHex).arg(binFileName).arg(file.size()).toStdString());
    QByteArray binary = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwFileError(S::FileReadFailed, binFileName, file.errorString());
    return binary;
}

void saveBinaryAsHex(const QByteArray &binary, const QString &hexFileName,
                     const QString &binFileName)
{
    if (sameExistingFile(hexFileName, binFileName))
        throwFileError(S::FileCreateFailed, hexFileName, str(S::FileIsInput));
    THexFile hex;
    hex.setUnusedBytes(0xFF);
    hex.setDataSize(binary.size());
    for (int i = 0; i < binary.size(); ++i) {
        hex.setDataBin(i, quint8(binary[i]));
        hex.setDataUsed(i, true);
    }
    hex.Update();
    hex.SaveToFile(hexFileName);
}

void convertHexToBin(const QString &hexFileName, const QString &binFileName)
{
    writeFileAtomically(binFileName, binaryFromHexFile(hexFileName));
}

void convertBinToHex(const QString &binFileName, const QString &hexFileName)
{
    saveBinaryAsHex(readBinaryForHex(binFileName), hexFileName, binFileName);
}
