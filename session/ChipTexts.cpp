#include "session/ChipTexts.h"

#include "ops/ChipTable.h"
#include "resources/StringTable.h"

QString chipName(const ChipRow &row)
{
    return str(row.caption).section(QLatin1Char(' '), 0, 0);
}

QString hexByte(quint8 byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString hexAddress(int address)
{
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}
