#pragma once

#include "resources/StringTable.h"

#include <QByteArray>
#include <QString>

// The file layer: Qt reports failures by return value, the rest of the program by exception,
// so every file access of the files library goes through here.

// Throws std::runtime_error with text (a string-table text with %1 = file, %2 = detail).
[[noreturn]] void throwFileError(S text, const QString &fileName, const QString &detail);

QByteArray readWholeFile(const QString &fileName);

// Replaces fileName with data through a temporary file beside it, so that a failure never
// leaves a partial or truncated file behind.
void writeFileAtomically(const QString &fileName, const QByteArray &data);

// True when both names lead to one existing file.
bool sameExistingFile(const QString &a, const QString &b);
