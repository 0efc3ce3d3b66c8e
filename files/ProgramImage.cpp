#include "ProgramImage.h"

#include "files/FileAccess.h"
#include "files/HexFile.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <glob.h>
#include <stdexcept>

namespace {

constexpr qint64 kMaxLoadableSize = 10000000;
constexpr qint64 kMaxBinaryImage = 65536;
constexpr qint32 kHexImageSize = 0xFFFE;
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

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

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// What editors and transfers add around a text: NUL and Ctrl-Z fill, blanks, line ends.
bool isEndPadding(char c)
{
    return c == '\0' || c == '\x1A' || c == '\r' || c == '\n' || isBlank(c);
}

// The text without a byte-order mark, without padding at its end and without blanks before
// its line ends.
QByteArray withoutPadding(const QByteArray &content)
{
    const int start = content.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    int end = content.size();
    while (end > start && isEndPadding(content[end - 1]))
        --end;
    QByteArray text;
    text.reserve(end - start);
    int blanks = 0; // blanks seen and not yet kept: they are kept only before more text
    for (int i = start; i < end; ++i) {
        const char c = content[i];
        if (isBlank(c)) {
            ++blanks;
            continue;
        }
        if (c != '\r' && c != '\n')
            text.append(content.constData() + i - blanks, blanks);
        blanks = 0;
        text.append(c);
    }
    return text;
}

bool hexReaderStoresData(const QByteArray &text)
{
    vetorbyte image;
    bool storesData = false;
    try {
        hexImage(text, image, storesData);
    } catch (const std::runtime_error &) {
        return false;
    }
    return storesData;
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

ImageSource ImageSource::argument(const QString &name)
{
    return {name, isStandardStream(name)};
}

bool holdsHexText(const QByteArray &content)
{
    // Cheap for every binary: only a text that starts as a record is looked at whole.
    const int start = content.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    if (content.size() <= start || content[start] != ':')
        return false;
    const QByteArray text = withoutPadding(content);
    return looksLikeIntelHex(text) || hexReaderStoresData(text);
}

FormatReason formatReason(const ImageSource &source, std::optional<FileFormat> given,
                          const QByteArray &content)
{
    if (given)
        return FormatReason::Given;
    if (source.standardInput)
        return holdsHexText(content) ? FormatReason::HexStream : FormatReason::Binary;
    if (hasHexExtension(source.name))
        return FormatReason::HexName;
    return holdsHexText(content) ? FormatReason::HexTextUnderBinaryName : FormatReason::Binary;
}

ImageLoad loadProgramFile(const ImageSource &source, std::optional<FileFormat> given,
                          vetorbyte &image, const FormatQuestion &ask)
{
    ImageLoad load;
    // Standard input has no size to ask for; the read below stops at the same limit.
    if (!source.standardInput && FileSizeOf(source.name) > kMaxLoadableSize) {
        load.end = ImageLoad::End::TooLarge;
        return load;
    }
    // A name is never standard input here, even "-": only the caller decides that.
    const QString readName = source.standardInput || !isStandardStream(source.name)
                                 ? source.name
                                 : QStringLiteral("./") + source.name;
    const QByteArray content = readWholeFile(readName, kMaxLoadableSize);
    load.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    load.reason = formatReason(source, given, content);
    std::optional<FileFormat> format;
    switch (load.reason) {
    case FormatReason::Given:
        format = given;
        break;
    case FormatReason::HexName:
    case FormatReason::HexStream:
        format = FileFormat::Hex;
        break;
    case FormatReason::HexTextUnderBinaryName:
        format = ask ? ask(source.name) : std::nullopt;
        break;
    case FormatReason::Binary:
        format = FileFormat::Binary;
        break;
    }
    if (!format) {
        load.end = ImageLoad::End::Declined;
        return load;
    }
    load.format = *format;
    if (load.format == FileFormat::Hex) {
        load.length = hexImage(content, image, load.storesData);
    } else {
        load.length = binaryImage(content, image);
        load.storesData = load.length > 0;
    }
    return load;
}

FormatQuestion windowFormatQuestion(WindowSeam &window)
{
    return [&window](const QString &fileName) { return askFormat(fileName, window); };
}

void showTooLargeBox(WindowSeam &window)
{
    window.messageBox(str(S::TitleError), str(S::FileTooLarge), WindowSeam::Icon::Critical,
                      WindowSeam::Ok);
}

qint32 LoadHexImage(const QString &fileName, vetorbyte &image)
{
    bool storesData = false;
    return hexImage(readWholeFile(fileName), image, storesData);
}

qint32 LoadProgramImage(const QString &fileName, vetorbyte &image, WindowSeam &window)
{
    const ImageLoad load = loadProgramFile(ImageSource::file(fileName), std::nullopt, image,
                                           windowFormatQuestion(window));
    if (load.end == ImageLoad::End::TooLarge)
        showTooLargeBox(window);
    return load.length;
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
