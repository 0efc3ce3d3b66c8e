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
// Text like that programmed as raw bytes is never what the user meant.
bool looksLikeIntelHex(const QByteArray &content);

// How an input file is to be read. BinaryNameHexContent: nothing was given, the name says
// binary and the content is plainly Intel HEX; the caller asks the user, or refuses.
enum class InputFormat { Hex, Binary, BinaryNameHexContent };

// The rule both faces follow: a format given explicitly wins; standard input ("-") goes by
// its content; every other file by its name, with the content checked when that is binary.
InputFormat chooseInputFormat(const QString &fileName, std::optional<FileFormat> given,
                              const QByteArray &content);

// For callers that cannot ask and must refuse before anything is loaded (zir): true when the
// rule above would ask about this file. Reads the file only when its content could matter; a
// file that cannot be read is left to the loader to report.
bool binaryNameHoldsHex(const QString &fileName, std::optional<FileFormat> given);

// An output file is written as its name says, unless a format is given.
inline FileFormat chooseOutputFormat(const QString &fileName, std::optional<FileFormat> given)
{
    return given ? *given : formatByName(fileName);
}
