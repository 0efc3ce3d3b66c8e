// Writes the application icon, as the program draws it, into a hicolor icon theme tree:
// <folder>/<size>x<size>/apps/<name>.png for every size the icon is drawn at.
#include "app/Glyphs.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: IconExport FOLDER NAME\n");
        return 2;
    }
    const QIcon icon = applicationIcon();
    for (const QSize &size : icon.availableSizes()) {
        const QString folder =
            QStringLiteral("%1/%2x%3/apps").arg(args[1]).arg(size.width()).arg(size.height());
        const QString file = folder + QLatin1Char('/') + args[2] + QStringLiteral(".png");
        const QPixmap pixmap = icon.pixmap(size);
        if (!QDir().mkpath(folder) || pixmap.size() != size || !pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "IconExport: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
