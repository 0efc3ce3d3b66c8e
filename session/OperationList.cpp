#include "session/OperationList.h"

#include "ops/ChipTable.h"
#include "ops/PartNames.h"
#include "resources/StringTable.h"
#include "session/ByteValue.h"
#include "session/ChipTexts.h"

#include <QStringList>

#include <iterator>

namespace {

using Memory = Operation::Memory;
using Kind = Operation::Kind;
using Format = Operation::Format;

struct MemoryEntry
{
    Memory memory;
    const char *name;
    bool (*on)(const ChipRow &row);
};

constexpr MemoryEntry kMemories[] = {
    {Memory::Flash, "flash", [](const ChipRow &) { return true; }},
    {Memory::Eeprom, "eeprom", [](const ChipRow &row) { return row.eepromCode != 0; }},
    {Memory::LowFuse, "lfuse", [](const ChipRow &row) { return row.controls.avr; }},
    {Memory::HighFuse, "hfuse", [](const ChipRow &row) { return row.controls.avr; }},
    {Memory::Fuse, "fuse", [](const ChipRow &row) { return row.controls.fuse8253; }},
    {Memory::Lock, "lock", [](const ChipRow &) { return true; }},
};

struct Letter
{
    char letter;
    int value;
};

constexpr Letter kKinds[] = {
    {'w', int(Kind::Write)}, {'r', int(Kind::Read)}, {'v', int(Kind::Verify)}};
constexpr Letter kFormats[] = {{'a', int(Format::Auto)},
                               {'i', int(Format::IntelHex)},
                               {'r', int(Format::Raw)},
                               {'m', int(Format::Immediate)},
                               {'h', int(Format::HexText)}};

template <size_t N> int byLetter(const Letter (&table)[N], const QString &text)
{
    for (const Letter &entry : table) {
        if (text.size() == 1 && text[0] == QLatin1Char(entry.letter))
            return entry.value;
    }
    return -1;
}

constexpr quint8 kResetDisable = 0x80; // RSTDISBL in the ATmega8's fuse high byte

bool formatServes(Format format, const Operation &operation, const ChipRow &row)
{
    const bool levelLock = operation.memory == Memory::Lock && !row.controls.avr;
    if (levelLock)
        return format == Format::Immediate;
    if (format == Format::Immediate)
        return operation.isByteMemory() && operation.kind != Kind::Read;
    if (format == Format::HexText)
        return operation.isByteMemory() && operation.kind == Kind::Read;
    return true;
}

QString memoriesOf(const ChipRow &row)
{
    QStringList names;
    for (const MemoryEntry &entry : kMemories) {
        if (entry.on(row))
            names << QLatin1String(entry.name);
    }
    return names.join(QLatin1String(", "));
}

} // namespace

QString memoryName(Operation::Memory memory)
{
    for (const MemoryEntry &entry : kMemories) {
        if (entry.memory == memory)
            return QLatin1String(entry.name);
    }
    return QString();
}

QString operationName(const Operation &operation)
{
    constexpr char kLetters[] = {'w', 'r', 'v'};
    return memoryName(operation.memory) + QLatin1Char(':') +
           QLatin1Char(kLetters[int(operation.kind)]);
}

QString parseOperation(const QString &text, const Part &part, bool force, Operation &operation)
{
    const ChipRow &row = chipRowOf(part);
    QStringList pieces = text.split(QLatin1Char(':'));
    // A bare file name is written to the flash, as the usual AVR tool takes it.
    if (pieces.size() == 1)
        pieces = QStringList{QStringLiteral("flash"), QStringLiteral("w"), text};
    if (pieces.size() < 3)
        return str(S::ZirOpMalformed).arg(text);

    const auto *memory = std::find_if(std::begin(kMemories), std::end(kMemories),
                                      [&](const MemoryEntry &m) { return pieces[0] == m.name; });
    if (memory == std::end(kMemories) || !memory->on(row))
        return str(S::ZirOpUnknownMemory).arg(text, pieces[0], part.name, memoriesOf(row));
    operation.memory = memory->memory;

    const int kind = byLetter(kKinds, pieces[1]);
    if (kind < 0)
        return str(S::ZirOpUnknownKind).arg(text, pieces[1]);
    operation.kind = Kind(kind);
    if (operation.memory == Memory::Lock && !row.controls.avr && !operation.isWrite())
        return str(S::ZirOpLockWriteOnly).arg(text, part.name);

    // The format is a last piece of one letter; a file name may hold colons of its own.
    QStringList rest = pieces.mid(2);
    QString formatText;
    if (rest.size() > 1 && rest.last().size() == 1)
        formatText = rest.takeLast();
    operation.file = rest.join(QLatin1Char(':'));
    const int format = formatText.isEmpty() ? int(Format::Auto) : byLetter(kFormats, formatText);
    if (format < 0)
        return str(S::ZirOpUnknownFormat).arg(text, formatText);
    operation.format = Format(format);
    if (!formatServes(operation.format, operation, row))
        return str(S::ZirOpFormatNotHere)
            .arg(text, formatText.isEmpty() ? QStringLiteral("a") : formatText);
    if (operation.file.isEmpty())
        return str(S::ZirOpNoFile).arg(text);
    if (operation.format != Format::Immediate)
        return QString();

    if (operation.memory == Memory::Lock && !row.controls.avr) {
        const int level = QStringList{"1", "2", "3"}.indexOf(operation.file);
        if (level < 0)
            return str(S::ZirOpBadLockLevel).arg(text, operation.file);
        operation.value = quint8(level + 1);
        return QString();
    }
    operation.value = parseByteValue(operation.file);
    if (!operation.value)
        return str(S::ZirOpBadByte).arg(text, operation.file);
    if (operation.memory == Memory::HighFuse && (*operation.value & kResetDisable) == 0 && !force)
        return str(S::ZirResetDisableRefused).arg("0x" + hexByte(*operation.value));
    return QString();
}
