#include "ProgramImage.h"

#include "files/FileAccess.h"
#include "files/HexFile.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <glob.h>

namespace {

constexpr qint64 kMaxLoadableSize = 10000000;
constexpr qint64 kMaxBinaryImage = 65536;
constexpr qint32 kHexImageSize = 0xFFFE;

// The HEX path on text already read; storesData tells whether any record stored a byte.
qint32 hexImage(const QByteArray &text, vetorbyte &image, bool &storesData)
{
    THexFile hex;
    hex.setUnusedBytes(0xFF);
    hex.setText(text);
    hex.setDataSize(kHexImageSize);
    hex.Update();
    vetorbyte loaded = hex.dataBuffer();
    const std::vector<quint8> &used = hex.usedMap();
    const auto lastUsed = std::find_if(used.rbegin(), used.rend(), [](quint8 u) { return u; });
    storesData = lastUsed != used.rend();
    const qint32 last = storesData ? qint32(used.rend() - lastUsed) - 1 : 0;
    image.swap(loaded);
    return last + 1;
}

qint32 binaryImage(const QByteArray &content, vetorbyte &image)
{
    const qint64 n = qMin(qint64(content.size()), kMaxBinaryImage);
    image.assign(content.constData(), content.constData() + n);
    return qint32(n);
}

// The window's question for a binary name holding HEX text; nothing when the user cancels.
std::optional<FileFormat> askFormat(const QString &fileName, WindowSeam &window)
{
    const int answer = window.choiceBox(str(S::TitleAttention),
                                        str(S::FormatQuestion).arg(QFileInfo(fileName).fileName()),
                                        WindowSeam::Icon::Question,
                                        {{WindowSeam::Yes, str(S::FormatAsHex)},
                                         {WindowSeam::No, str(S::FormatAsBinary)},
                                         {WindowSeam::Cancel, str(S::FormatCancel)}},
                                        WindowSeam::Yes);
    if (answer == WindowSeam::Yes)
        return FileFormat::Hex;
    if (answer == WindowSeam::No)
        return FileFormat::Binary;
    return std::nullopt;
}

} // namespace

ImageLoad imageFromContent(const QByteArray &content, FileFormat format, vetorbyte &image)
{
    ImageLoad load;
    if (format == FileFormat::Hex) {
        load.length = hexImage(content, image, load.storesData);
    } else {
        load.length = binaryImage(content, image);
        load.storesData = load.length > 0;
    }
    return load;
}

qint32 LoadHexImage(const QString &fileName, vetorbyte &image)
{
    bool storesData = false;
    return hexImage(readWholeFile(fileName), image, storesData);
}

ImageLoad loadImage(const QString &fileName, vetorbyte &image, WindowSeam &window,
                    std::optional<FileFormat> given)
{
    ImageLoad load;
    if (FileSizeOf(fileName) > kMaxLoadableSize) {
        window.messageBox(str(S::TitleError), str(S::FileTooLarge), WindowSeam::Icon::Critical,
                          WindowSeam::Ok);
        load.end = ImageLoad::End::TooLarge;
        return load;
    }
    const QByteArray content = readWholeFile(fileName, kMaxLoadableSize);
    std::optional<FileFormat> format;
    switch (chooseInputFormat(fileName, given, content)) {
    case InputFormat::Hex:
        format = FileFormat::Hex;
        break;
    case InputFormat::Binary:
        format = FileFormat::Binary;
        break;
    case InputFormat::BinaryNameHexContent:
        format = askFormat(fileName, window);
        break;
    }
    if (!format) {
        load.end = ImageLoad::End::Declined;
        return load;
    }
    return imageFromContent(content, *format, image);
}

qint32 LoadProgramImage(const QString &fileName, vetorbyte &image, WindowSeam &window)
{
    return loadImage(fileName, image, window).length;
}

qint64 FileSizeOf(const QString &fileName)
{
    QFileInfo found(fileName);
    if (!found.exists()) {
        // The platform's own file search: glob(3) wildcards, first match in sorted order.
        glob_t matches{};
        const int status = glob(QFile::encodeName(fileName).constData(), 0, nullptr, &matches);
        if (status == 0 && matches.gl_pathc > 0)
            found = QFileInfo(QFile::decodeName(matches.gl_pathv[0]));
        globfree(&matches);
        if (status != 0)
            return -1;
    }
    // A directory entry carries no size of its own.
    return found.isDir() ? 0 : found.size();
}
