#include "FileFormat.h"

#include <QFileInfo>

bool hasHexExtension(const QString &fileName)
{
    static const char *const kHexExtensions[] = {"hex", "ihx", "ihex", "hx", "eep"};
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1);
    for (const char *hex : kHexExtensions) {
        if (extension.compare(QLatin1String(hex), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
