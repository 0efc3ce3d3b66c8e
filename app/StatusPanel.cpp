#include "StatusPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kTextMargin = 3;

// What a screen reader gets of a panel: "Estado: Conexão OK" as its name, so that reading the
// status bar tells both; the bare text as its value and its text.
class StatusPanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit StatusPanelAccessible(StatusPanel *panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        QString full = panel()->text();
        switch (kind) {
        case QAccessible::Name:
            return full.isEmpty() ? widget()->accessibleName()
                                  : widget()->accessibleName() + QStringLiteral(": ") + full;
        case QAccessible::Value:
            return full;
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QString text(int startOffset, int endOffset) const override
    {
        return panel()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return panel()->text().size(); }
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    const StatusPanel *panel() const { return static_cast<const StatusPanel *>(object()); }
};

QAccessibleInterface *panelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("StatusPanel"))
        if (auto *panel = qobject_cast<StatusPanel *>(object))
            return new StatusPanelAccessible(panel);
    return nullptr;
}

} // namespace

StatusPanel::StatusPanel(Qt::Alignment alignment, Qt::TextElideMode elide, QWidget *parent)
    : QFrame(parent), alignment_(alignment | Qt::AlignVCenter), elide_(elide)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    holdHeight();
}

// A widget whose size is not fixed asks the whole window to lay itself out again whenever
// it changes; with a fixed height (and the fixed widths of panels 0 and 1) a panel never does.
void StatusPanel::holdHeight()
{
    setFixedHeight(sizeHint().height());
}

void StatusPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        holdHeight();
}

void StatusPanel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    if (paintingHeld_)
        changedWhileHeld_ = true;
    else
        update();
    if (!QAccessible::isActive()) // no assistive tool listens
        return;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleValueChangeEvent valueChanged(this, text);
    QAccessible::updateAccessibility(&valueChanged);
}

void StatusPanel::setPaintingHeld(bool held)
{
    paintingHeld_ = held;
    if (!held && changedWhileHeld_) {
        changedWhileHeld_ = false;
        update();
    }
}

// The panel's size never follows its text.
QSize StatusPanel::sizeHint() const
{
    return QSize(0, fontMetrics().height() + 2 * (frameWidth() + 1));
}

QSize StatusPanel::minimumSizeHint() const
{
    return sizeHint();
}

QRect StatusPanel::textRect() const
{
    return contentsRect().adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString StatusPanel::shownText() const
{
    return fontMetrics().elidedText(text_, elide_, std::max(textRect().width(), 0));
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(textRect(), int(alignment_), shownText());
}

bool StatusPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        if (text_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text_, this);
        return true;
    }
    return QFrame::event(event);
}
