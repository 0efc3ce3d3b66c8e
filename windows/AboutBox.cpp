#include "AboutBox.h"

#include "resources/StringTable.h"

QString aboutText()
{
    return str(S::AboutLine).arg(QStringLiteral(ZIR_VERSION)) + QStringLiteral("\r\n\r\n");
}
