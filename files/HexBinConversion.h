#pragma once

#include <QByteArray>
#include <QString>

// The two halves of each conversion, shared by the "Ferramentas" commands and by zir so that
// both write the same bytes. Errors are std::runtime_error carrying the text the user sees.

// The binary image a .hex file holds: 0xFF under no record, cut after the highest used
// address; 1 byte when no record stores anything.
QByteArray binaryFromHexFile(const QString &hexFileName);

// The whole binary file, refused when it is larger than a 16-bit .hex file can address.
QByteArray readBinaryForHex(const QString &binFileName);

// The .hex text of binary with every byte used, lines of 16 data bytes and CR LF breaks.
QByteArray hexTextFromBinary(const QByteArray &binary);

// Writes binary as .hex text with every byte used, lines of 16 data bytes and CR LF breaks.
// binFileName is the input it came from, which is never overwritten.
void saveBinaryAsHex(const QByteArray &binary, const QString &hexFileName,
                     const QString &binFileName);

// Both halves at once; the output appears whole or not at all (see writeWholeFile), and
// neither overwrites its input. "-" is standard input or output.
void convertHexToBin(const QString &hexFileName, const QString &binFileName);
void convertBinToHex(const QString &binFileName, const QString &hexFileName);
