#pragma once

#include <QString>

enum class FileFormat { Hex, Binary };

// The names toolchains give Intel HEX output (.hex, .ihx from the small-device C compiler,
// .ihex, .hx, and .eep for AVR EEPROM images), in any case. Every other name is binary.
bool hasHexExtension(const QString &fileName);

inline FileFormat formatByName(const QString &fileName)
{
    return hasHexExtension(fileName) ? FileFormat::Hex : FileFormat::Binary;
}
