// A plugin that a test loads into the real program (QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS=zirboxreporter): it writes every message box the program shows to
// standard error, title and text as the user reads them, and answers it with its default
// button, so that the program goes on as if a user had read the box and pressed OK.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

QByteArray escaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out.toUtf8();
}

class BoxReporter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            std::fprintf(stderr, "box title: %s\nbox text: %s\n",
                         escaped(box->windowTitle()).constData(), escaped(box->text()).constData());
            std::fflush(stderr);
            QTimer::singleShot(0, box, [box] {
                if (QAbstractButton *ok = box->defaultButton())
                    ok->click();
                else
                    box->accept();
            });
        }
        return false;
    }
};

} // namespace

class BoxReporterPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "BoxReporterPlugin.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        auto *reporter = new BoxReporter;
        QCoreApplication::instance()->installEventFilter(reporter);
        return reporter;
    }
};

#include "BoxReporterPlugin.moc"
