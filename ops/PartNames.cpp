#include "ops/PartNames.h"

#include "ops/ChipTable.h"

const Part *partByName(const QString &name)
{
    for (const Part &part : kParts) {
        for (const char *known : part.names) {
            if (known && name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                return &part;
        }
    }
    return nullptr;
}

const ChipRow &chipRowOf(const Part &part)
{
    return *chipByCommandLineName(QLatin1String(part.rowName));
}

QString partNamesText()
{
    QString text;
    for (const Part &part : kParts) {
        for (const char *known : part.names) {
            if (known)
                text += (text.isEmpty() ? "" : " ") + QLatin1String(known);
        }
    }
    // Not a part: the chip on the port, found by its answer.
    return text + QLatin1String(" auto");
}
