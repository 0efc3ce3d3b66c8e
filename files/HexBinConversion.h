#pragma once

#include <QByteArray>
#include <QString>

// The two halves of each conversion, shared by the "Ferramentas" commands and by zir so that
// both write the same bytes. Errors are std::runtime_error carrying the text the user sees.

// The binary image a .hex file holds: 0xFFFE bytes of 0xFF under its records, cut after the
// highest used address; 1 byte when no record stores anything.
QByteArray binaryFromHexFile(const QString &hexFileName);

// The whole binary file, refused when it is larger than a 16-bit .hex file can address.
QByteArray readBinaryForHex(const QString &binFileName);

// Writes binary as .hex text with every byte used, lines of 16 data bytes and CR LF breaks.
// binFileName is the input it came from, which is never overwritten.
void saveBinaryAsHex(const QByteArray &binary, const QString &hexFileName,
                     const QString &binFileName);

void convertHexToBin(const QString &hexFileName, const QString &binFileName);
void convertBinToHex(const QString &binFileName, const QString &hexFileName);

// Replaces fileName with data through a temporary file beside it, so that a failure never
// leaves a partial file.
void writeFileAtomically(const QString &fileName, const QByteArray &data);
