#pragma once

#include <QString>
#include <QtGlobal>

struct ChipRow;

// "AT89S52" of "AT89S52 (8K)": the chip as messages name it.
QString chipName(const ChipRow &row);
QString hexByte(quint8 byte);    // "0F"
QString hexAddress(int address); // "01A0"
