#include "ApplicationTitle.h"
#include "Glyphs.h"
#include "StartUp.h"
#include "windows/USplash.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // A desktop scale factor grows every window alike. Of a font DPI Qt takes whole steps
    // (192 DPI doubles everything); the layout grows by the rest (designScale).
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // On screen before anything else: the start-up below, a command-line run included,
    // blocks the event loop.
    TSplash splash;
    splash.showNow();

    app.setApplicationName(applicationTitleFor(QCoreApplication::applicationFilePath()));
    app.setWindowIcon(applicationIcon());

    // Qt's own buttons and dialogs in Portuguese, like the rest of the program.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_pt_BR"),
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    StartOptions options;
    options.arguments = QCoreApplication::arguments();
    const std::unique_ptr<TForm1> form = startUp(options, splash);
    return app.exec();
}
