#include <QProcess>
#include <QProcessEnvironment>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Setting
{
    const char *variable;
    const char *value;
    const char *client; // the main window's client area it must get
};

// Font DPI and scale factor are read once at start: each setting runs the probe anew.
const Setting kSettings[] = {
    {"QT_FONT_DPI", "96", "client 307x526"},       {"QT_FONT_DPI", "120", "client 384x658"},
    {"QT_FONT_DPI", "144", "client 461x789"},      {"QT_FONT_DPI", "192", "client 307x526"},
    {"QT_SCALE_FACTOR", "1.25", "client 307x526"}, {"QT_SCALE_FACTOR", "1.5", "client 307x526"},
    {"QT_SCALE_FACTOR", "2", "client 307x526"},
};

} // namespace

// 192 DPI and the scale factors grow the window by Qt's device pixels, so its logical size
// stays the design's; 120 and 144 DPI grow the design's own sizes.
TEST(MainWindow, staysWholeAtEveryFontDpiAndScaleFactor)
{
    for (const Setting &setting : kSettings) {
        SCOPED_TRACE(std::string(setting.variable) + "=" + setting.value);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("QT_FONT_DPI"));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        environment.insert(QLatin1String(setting.variable), QLatin1String(setting.value));
        // The probe reports on its output; a sanitizer build's leak report of Qt's own
        // platform objects at exit would be read as a layout fault.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(LAYOUT_PROBE), QStringList());
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QString problems = QString::fromLocal8Bit(probe.readAllStandardError())
                                     .remove(QRegExp(QStringLiteral("QStandardPaths[^\n]*\n")));
        EXPECT_EQ(problems.toStdString(), "");
        EXPECT_EQ(probe.exitCode(), 0);
        EXPECT_EQ(QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed().toStdString(),
                  setting.client);
    }
}
