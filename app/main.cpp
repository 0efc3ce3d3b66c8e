#include "ApplicationTitle.h"
#include "Glyphs.h"
#include "UPelko.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // The splash window comes up here, before anything else.
    QApplication app(argc, argv);
    app.setApplicationName(applicationTitleFor(QCoreApplication::applicationFilePath()));
    app.setWindowIcon(applicationIcon());

    // Qt's own buttons and dialogs in Portuguese, like the rest of the program.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_pt_BR"),
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    StartOptions options;
    options.arguments = QCoreApplication::arguments();
    TForm1 form(options); // the whole start-up
    // The help, wiring-diagram, hex-editor and port windows are created here, hidden;
    // then the splash window goes.
    form.show();
    return app.exec();
}
