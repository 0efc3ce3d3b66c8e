#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeSettings(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n");
}

QString unescaped(const QByteArray &line)
{
    QString text = QString::fromUtf8(line), out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == QLatin1Char('r')   ? QChar('\r')
               : next == QLatin1Char('n') ? QChar('\n')
                                          : next;
    }
    return out;
}

} // namespace

// The usage box of the real program, started with a chip name it does not know: its title is
// the application title made of the executable's own name (up to the first dot, the first
// letter as it stands and the rest in lower case), whatever starts it.
TEST(UsageBox, isTitledWithTheProgramsOwnNameAndNamesTheExecutable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("PELKO.bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELKO_EXECUTABLE), program));
    // Its own settings, wherever it looks for them: never the default port.
    for (const QString &name : {QStringLiteral("PELKO.ini"), QStringLiteral("Pelko.ini")}) {
        writeSettings(dir.filePath(name));
        writeSettings(dir.filePath(QStringLiteral("config/") + name));
    }

    QProcess pelko;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(BOX_REPORTER_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("zirboxreporter"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), dir.path());
    pelko.setProcessEnvironment(environment);
    pelko.start(program, {QStringLiteral("S53")});
    ASSERT_TRUE(pelko.waitForStarted());

    QByteArray reported;
    const QDeadlineTimer deadline(30000);
    while (!reported.contains("box text: ") || !reported.endsWith('\n')) {
        if (deadline.hasExpired() || pelko.state() == QProcess::NotRunning)
            break;
        pelko.waitForReadyRead(100);
        reported += pelko.readAllStandardError();
    }
    pelko.kill();
    pelko.waitForFinished();

    QString title, text;
    for (const QByteArray &line : reported.split('\n')) {
        if (line.startsWith("box title: "))
            title = unescaped(line.mid(11));
        else if (line.startsWith("box text: "))
            text = unescaped(line.mid(10));
    }
    EXPECT_EQ(title.toStdString(), "Pelko") << reported.toStdString();
    EXPECT_EQ(text.toStdString(),
              std::string(u8"Utilização dos parâmetros:\r\n\r\nPELKO.bin [chip] [arquivo]\r\n\r\n"
                          "-> CHIP = s8252, s8253, s53, s52, s51 ou atmega8\r\n"
                          "-> ARQUIVO = Arquivo a ser gravado. (A gravação será iniciada "
                          "automaticamente)\r\n"));
}
