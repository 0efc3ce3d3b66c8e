#include "HexFile.h"

#include "files/FileAccess.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

#include <stdexcept>

namespace {

constexpr char kEndRecord[] = ":00000001FF";
constexpr char kHexDigits[] = "0123456789ABCDEF";
// The writer's fields are 2 and 4 hex digits wide, with no extended address records.
constexpr qint32 kMaxLineLen = 255;
constexpr qint32 kMaxWritableSize = 0x10000;
// Where avr-gcc's linker puts the .eeprom section in the address space of an AVR ELF.
constexpr qint64 kAvrEepromSection = 0x810000;

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// Only uppercase digits have a value; everything else counts -1, so a bad pair goes negative.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Callers have checked that both characters lie inside the line.
int pairValue(const char *line, int position)
{
    return 16 * digitValue(line[position]) + digitValue(line[position + 1]);
}

void appendHex(QByteArray &out, int byte)
{
    out.append(kHexDigits[(byte >> 4) & 0xF]);
    out.append(kHexDigits[byte & 0xF]);
}

QString hexByte(int byte)
{
    QByteArray text;
    appendHex(text, byte);
    return QString::fromLatin1(text);
}

bool hasBadDigits(const char *line, int position, int count)
{
    for (int i = position; i < position + count; ++i)
        if (digitValue(line[i]) < 0)
            return true;
    return false;
}

// A segment base made of invalid digits can point below 0.
QString hexAddress(qint64 address)
{
    if (address < 0)
        return QLatin1Char('-') + hexAddress(-address);
    return QString::number(address, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

THexFile::THexFile(QObject *owner, WindowSeam *window) : QObject(owner), window(window) {}

void THexFile::setHexfileVersion(THexfileVersion value)
{
    if (value == hv32Bit && window)
        window->messageBox(str(S::TitleError), str(S::Hex32BitUnsupported),
                           WindowSeam::Icon::Critical, WindowSeam::Ok);
    version = value;
}

void THexFile::setDataSize(qint32 value)
{
    if (value < 0)
        fail(str(S::HexDataSizeNegative));
    if (value != dataSize) {
        data.assign(std::size_t(value), unusedBytes);
        used.assign(std::size_t(value), 0);
        pending = Pending::TextNewer;
        dataSize = value;
    }
    autoUpdateIfIdle();
}

void THexFile::setAutoUpdate(bool value)
{
    autoUpdate = value;
    autoUpdateIfIdle();
}

void THexFile::setHexLineLen(qint32 value)
{
    if (value == hexLineLen)
        return;
    if (value < 1 || value > kMaxLineLen)
        fail(str(S::HexLineLenOutOfRange).arg(value));
    hexLineLen = value;
    if (!autoUpdate) {
        if (pending != Pending::TextNewer)
            pending = Pending::BufferNewer;
    } else if (!updating) {
        // Read a pending text first, or its contents would be lost when the lines are rebuilt.
        if (pending == Pending::TextNewer)
            Update();
        pending = Pending::BufferNewer;
        Update();
    }
}

quint8 THexFile::DataBin(qint32 index) const
{
    if (index < 0 || index >= dataSize)
        fail(str(S::HexDataBinIndex));
    return data[std::size_t(index)];
}

void THexFile::setDataBin(qint32 index, quint8 value)
{
    if (index < 0 || index >= dataSize)
        fail(str(S::HexDataBinIndex));
    data[std::size_t(index)] = value;
    pending = Pending::BufferNewer;
    // An unused byte does not appear in the text, so there is nothing to rewrite yet.
    if (used[std::size_t(index)])
        autoUpdateIfIdle();
}

bool THexFile::DataUsed(qint32 index) const
{
    if (index < 0 || index >= dataSize)
        fail(str(S::HexDataUsedIndex));
    return used[std::size_t(index)] != 0;
}

void THexFile::setDataUsed(qint32 index, bool value)
{
    if (index < 0 || index >= dataSize)
        fail(str(S::HexDataUsedIndex));
    used[std::size_t(index)] = value ? 1 : 0;
    pending = Pending::BufferNewer;
    autoUpdateIfIdle();
}

void THexFile::LoadFromFile(const QString &fileName)
{
    setText(readWholeFile(fileName));
}

void THexFile::SaveToFile(const QString &fileName) const
{
    writeWholeFile(fileName, text());
}

void THexFile::setText(const QByteArray &text)
{
    const int end = text.contains('\0') ? text.indexOf('\0') : text.size();
    lineList.clear();
    int start = 0;
    for (int i = 0; i < end; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lineList.push_back(text.mid(start, i - start));
        if (c == '\r' && i + 1 < end && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < end)
        lineList.push_back(text.mid(start, end - start));
    pending = Pending::TextNewer;
    autoUpdateIfIdle();
}

QByteArray THexFile::text() const
{
    QByteArray out;
    for (const QByteArray &line : lineList)
        out.append(line).append("\r\n");
    return out;
}

void THexFile::Update()
{
    if (pending == Pending::None)
        return;
    BeginUpdate();
    try {
        if (pending == Pending::BufferNewer)
            writeLines();
        else
            readLines();
    } catch (...) {
        // The form that failed to convert stays pending; only the flag must not stick.
        updating = false;
        throw;
    }
    pending = Pending::None;
    EndUpdate();
}

void THexFile::EndUpdate()
{
    updating = false;
    if (autoUpdate && pending != Pending::None)
        Update();
}

void THexFile::autoUpdateIfIdle()
{
    if (autoUpdate && !updating)
        Update();
}

void THexFile::readLines()
{
    std::fill(data.begin(), data.end(), unusedBytes);
    std::fill(used.begin(), used.end(), quint8(0));
    bool ended = false;
    for (std::size_t i = 0; i < lineList.size() && !ended; ++i)
        readLine(lineList[i], int(i) + 1, ended);
}

void THexFile::readLine(const QByteArray &line, int lineNumber, bool &ended)
{
    const char *s = line.constData();
    const int length = line.size();
    if (length == 0 || s[0] != ':')
        fail(str(S::HexInvalidFile));
    if (length < 9)
        fail(str(S::HexLineTooShort).arg(lineNumber));
    const int count = pairValue(s, 1);
    const int address = 256 * pairValue(s, 3) + pairValue(s, 5);
    const int type = pairValue(s, 7);
    int sum = count + address / 256 + address % 256 + type;

    switch (type) {
    case 0: {
        if (count < 0)
            fail(str(S::HexCountInvalid).arg(lineNumber));
        const int checksumAt = 9 + 2 * count;
        if (length < checksumAt + 2)
            fail(str(S::HexLineTooShort).arg(lineNumber));
        // Every byte counts in the sum, so that a record reaching past the buffer is reported
        // for what it is, not as a checksum error, and is never accepted with its tail dropped.
        bool beyond = false;
        qint64 firstBeyond = 0;
        for (int j = 0; j < count; ++j) {
            const quint8 byte = quint8(pairValue(s, 9 + 2 * j));
            sum += byte;
            const qint64 target = qint64(segment) + address + j;
            if (target < 0 || target >= dataSize) {
                if (!beyond)
                    firstBeyond = target;
                beyond = true;
                continue;
            }
            data[std::size_t(target)] = byte;
            used[std::size_t(target)] = 1;
        }
        const int expected = ((-sum) % 256 + 256) % 256;
        if (pairValue(s, checksumAt) != expected)
            fail(str(S::HexChecksum) + hexByte(expected) + QStringLiteral(" <> ") +
                 QString::fromLatin1(s + checksumAt, 2));
        if (beyond)
            failOutside(lineNumber, firstBeyond);
        break;
    }
    case 1:
        if (line != kEndRecord)
            fail(str(S::HexInvalidEnd));
        ended = true;
        break;
    case 2:
        if (length < 13)
            fail(str(S::HexLineTooShort).arg(lineNumber));
        // Its count, address and checksum go untested, as they always have; bad digits are
        // named only if they send data outside the buffer.
        segment = (256 * pairValue(s, 9) + pairValue(s, 11)) * 16;
        badBaseLine = hasBadDigits(s, 9, 4) ? lineNumber : 0;
        break;
    case 4: {
        if (count != 2)
            fail(str(S::HexCountInvalid).arg(lineNumber));
        if (length < 15)
            fail(str(S::HexLineTooShort).arg(lineNumber));
        if (hasBadDigits(s, 9, 4))
            fail(str(S::HexBadAddressRecord).arg(lineNumber));
        const int upper = 256 * pairValue(s, 9) + pairValue(s, 11);
        sum += upper / 256 + upper % 256;
        const int expected = ((-sum) % 256 + 256) % 256;
        if (pairValue(s, 13) != expected)
            fail(str(S::HexChecksum) + hexByte(expected) + QStringLiteral(" <> ") +
                 QString::fromLatin1(s + 13, 2));
        segment = qint64(upper) << 16;
        badBaseLine = 0;
        break;
    }
    case 3:
    case 5:
        break; // a start address: no data for a chip
    default:
        fail(str(S::HexUnsupportedBlock));
    }
}

void THexFile::failOutside(int lineNumber, qint64 address) const
{
    if (badBaseLine != 0)
        fail(str(S::HexBadAddressRecord).arg(badBaseLine));
    const QString outside =
        str(S::HexDataBeyondBuffer).arg(lineNumber).arg(hexAddress(address), hexAddress(dataSize));
    if (address >= kAvrEepromSection)
        fail(str(S::HexAvrEepromSection).arg(outside));
    fail(outside);
}

void THexFile::writeLines()
{
    if (dataSize > kMaxWritableSize)
        fail(str(S::HexBufferTooLarge).arg(dataSize));
    lineList.clear();
    QByteArray record;
    int start = 0;
    int count = 0;
    int sum = 0;
    auto writeRecord = [&] {
        if (count == 0)
            return;
        QByteArray line;
        line.reserve(11 + 2 * count);
        line.append(':');
        appendHex(line, count);
        appendHex(line, start / 256);
        appendHex(line, start % 256);
        line.append("00").append(record);
        appendHex(line, -(count + start / 256 + start % 256 + sum) & 0xFF);
        lineList.push_back(line);
        record.clear();
        count = 0;
        sum = 0;
    };
    for (int i = 0; i < dataSize; ++i) {
        if (!used[std::size_t(i)]) {
            writeRecord();
            continue;
        }
        if (count == 0)
            start = i;
        appendHex(record, data[std::size_t(i)]);
        sum += data[std::size_t(i)];
        if (++count == hexLineLen)
            writeRecord();
    }
    writeRecord();
    lineList.emplace_back(kEndRecord);
}
