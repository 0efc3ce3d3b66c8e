#include "FileFormat.h"

#include <QFileInfo>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One record without its line end: ':', then count, address (2), type, data, checksum.
bool isRecord(const char *line, int length)
{
    if (length < 11 || line[0] != ':' || length % 2 == 0)
        return false;
    int sum = 0;
    for (int i = 1; i < length; i += 2) {
        const int high = hexDigit(line[i]);
        const int low = hexDigit(line[i + 1]);
        if (high < 0 || low < 0)
            return false;
        sum += 16 * high + low;
    }
    const int count = 16 * hexDigit(line[1]) + hexDigit(line[2]);
    return length == 11 + 2 * count && (sum & 0xFF) == 0;
}

} // namespace

bool hasHexExtension(const QString &fileName)
{
    static const char *const kHexExtensions[] = {"hex", "ihx", "ihex", "hx", "eep"};
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1);
    for (const char *hex : kHexExtensions) {
        if (extension.compare(QLatin1String(hex), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<FileFormat> formatByWord(const QString &word)
{
    if (word == QLatin1String("hex"))
        return FileFormat::Hex;
    if (word == QLatin1String("bin"))
        return FileFormat::Binary;
    return std::nullopt;
}

bool looksLikeIntelHex(const QByteArray &content)
{
    int end = content.size();
    if (content.endsWith("\r\n"))
        end -= 2;
    else if (content.endsWith('\n') || content.endsWith('\r'))
        end -= 1;
    if (end <= 0)
        return false;
    const char *text = content.constData();
    int start = 0;
    while (start <= end) {
        int stop = start;
        while (stop < end && text[stop] != '\n' && text[stop] != '\r')
            ++stop;
        if (!isRecord(text + start, stop - start))
            return false;
        if (stop == end)
            return true;
        start = stop + (text[stop] == '\r' && stop + 1 < end && text[stop + 1] == '\n' ? 2 : 1);
    }
    return false;
}
