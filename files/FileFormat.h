#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

enum class FileFormat { Hex, Binary };

// The names toolchains give Intel HEX output (.hex, .ihx from the small-device C compiler,
// .ihex, .hx, and .eep for AVR EEPROM images), in any case. Every other name is binary.
bool hasHexExtension(const QString &fileName);

inline FileFormat formatByName(const QString &fileName)
{
    return hasHexExtension(fileName) ? FileFormat::Hex : FileFormat::Binary;
}

// "hex" or "bin", as a command line names a format; nothing for any other word.
std::optional<FileFormat> formatByWord(const QString &word);

// True when every line, up to an optional final line end, is a well-formed Intel HEX record:
// a colon, hex digit pairs whose count field matches their number, and a right checksum.
bool looksLikeIntelHex(const QByteArray &content);

// An output file is written as its name says, unless a format is given.
inline FileFormat chooseOutputFormat(const QString &fileName, std::optional<FileFormat> given)
{
    return given ? *given : formatByName(fileName);
}
