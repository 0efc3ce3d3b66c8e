#pragma once

#include <QString>
#include <optional>
#include <vector>

struct Part;

// One -U memory:operation:file[:format] of an operation list.
struct Operation
{
    enum class Memory { Flash, Eeprom, LowFuse, HighFuse, Fuse, Lock };
    enum class Kind { Write, Read, Verify };
    enum class Format { Auto, IntelHex, Raw, Immediate, HexText };

    Memory memory = Memory::Flash;
    Kind kind = Kind::Write;
    QString file; // "-" is standard input or output; empty for an immediate
    Format format = Format::Auto;
    std::optional<quint8> value; // an immediate byte, or the AT89S lock level

    bool isWrite() const { return kind == Kind::Write; }
    bool isByteMemory() const { return memory != Memory::Flash && memory != Memory::Eeprom; }
};

// The memory's name as -U takes it.
QString memoryName(Operation::Memory memory);
// "flash:w": the memory and the operation's letter.
QString operationName(const Operation &operation);

// Parses one -U text for the part; returns what is wrong with it (naming the piece), or an
// empty text. The RSTDISBL guard is checked here for an immediate high fuse.
QString parseOperation(const QString &text, const Part &part, bool force, Operation &operation);
