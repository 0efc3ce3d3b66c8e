// Starts the main window under the font DPI or scale factor given by the environment and
// reports every control whose text does not fit and every two controls that overlap.
// Prints "client WIDTHxHEIGHT" and exits 1 when anything is wrong.
#include "app/UPelko.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int problems = 0;

void report(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    ++problems;
}

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// The width a control's text needs, with its picture or indicator.
int neededWidth(const QWidget *w)
{
    const QFontMetrics metrics = w->fontMetrics();
    if (auto *box = qobject_cast<const QCheckBox *>(w))
        return box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
               box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
               metrics.horizontalAdvance(box->text());
    if (auto *radio = qobject_cast<const QRadioButton *>(w))
        return radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
               radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
               metrics.horizontalAdvance(radio->text());
    if (auto *push = qobject_cast<const QPushButton *>(w))
        return metrics.horizontalAdvance(push->text()) +
               (push->icon().isNull() ? 0 : push->iconSize().width() + 4) +
               2 * push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push) / 2;
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->wordWrap() ? 0 : metrics.horizontalAdvance(label->text());
    return 0;
}

void checkTexts(QWidget &form)
{
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&form))
            continue;
        if (neededWidth(w) > w->width())
            report(QStringLiteral("%1 clipped: needs %2, has %3")
                       .arg(nameOf(w))
                       .arg(neededWidth(w))
                       .arg(w->width()));
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w))
            if (w->height() < w->fontMetrics().height())
                report(QStringLiteral("%1 too low: %2 < %3")
                           .arg(nameOf(w))
                           .arg(w->height())
                           .arg(w->fontMetrics().height()));
        if (auto *group = qobject_cast<QGroupBox *>(w))
            if (group->fontMetrics().horizontalAdvance(group->title()) > group->width())
                report(QStringLiteral("%1 title clipped").arg(nameOf(w)));
    }
}

bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QProgressBar *>(w);
}

void checkOverlaps(QWidget &form)
{
    QList<QWidget *> controls;
    for (QWidget *w : form.findChildren<QWidget *>())
        if (w->isVisibleTo(&form) && isControl(w) && !qobject_cast<QComboBox *>(w->parent()))
            controls << w;
    const QRect window = form.rect();
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a(controls[i]->mapTo(&form, QPoint(0, 0)), controls[i]->size());
        if (!window.contains(a))
            report(QStringLiteral("%1 outside the window").arg(nameOf(controls[i])));
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect b(controls[j]->mapTo(&form, QPoint(0, 0)), controls[j]->size());
            if (a.intersects(b))
                report(
                    QStringLiteral("%1 overlaps %2").arg(nameOf(controls[i]), nameOf(controls[j])));
        }
    }
    // A group's title must not run under its own controls.
    for (QGroupBox *group : form.findChildren<QGroupBox *>()) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        for (QWidget *w : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(&form) && title.intersects(w->geometry()))
                report(
                    QStringLiteral("%1 lies under the title of %2").arg(nameOf(w), nameOf(group)));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Pelko.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n");
    file.close();

    StartOptions options;
    options.settingsPath = ini;
    TForm1 form(options);
    form.show();
    QCoreApplication::processEvents();
    checkTexts(form);
    checkOverlaps(form);
    const QSize client = form.centralWidget()->size();
    std::printf("client %dx%d\n", client.width(), client.height());
    return problems == 0 ? 0 : 1;
}
