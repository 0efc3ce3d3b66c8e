#pragma once

#include <QString>
#include <optional>

// A byte typed by the user: two hex digits ("E1"), "0x" and one or two hex digits ("0xE1"),
// or "0b" and eight binary digits ("0b11100001"). A lone digit or a decimal number is refused:
// "3" could mean an AT89S lock level, and "10" is ambiguous between bases.
std::optional<quint8> parseByteValue(const QString &text);
