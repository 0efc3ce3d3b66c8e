#include "StatusPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextDocument>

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
        QString full = panel()->sentence();
        switch (kind) {
        case QAccessible::Name:
            return full.isEmpty() ? widget()->accessibleName()
                                  : widget()->accessibleName() + QStringLiteral(": ") + full;
        case QAccessible::Value:
        case QAccessible::Description: // the tooltip's text, without its markup
            return full;
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QString text(int startOffset, int endOffset) const override
    {
        return panel()->sentence().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return panel()->sentence().size(); }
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
    : QLabel(parent), elide_(elide)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(alignment | Qt::AlignVCenter);
    setMargin(0);
    setIndent(kTextMargin);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
    holdHeight();
}

// A label whose size is not fixed asks the whole window to lay itself out again at each new
// text; with a fixed height (and the fixed widths of panels 0 and 1) it does not.
void StatusPanel::holdHeight()
{
    setFixedHeight(sizeHint().height());
}

void StatusPanel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        holdHeight();
}

void StatusPanel::setText(const QString &text, const QString &sentence)
{
    if (text == text_ && sentence == sentence_)
        return;
    text_ = text;
    sentence_ = sentence;
    if (paintingHeld_)
        changedWhileHeld_ = true;
    else
        showElided();
    if (!QAccessible::isActive()) // no assistive tool listens
        return;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleValueChangeEvent valueChanged(this, sentence);
    QAccessible::updateAccessibility(&valueChanged);
}

void StatusPanel::setPaintingHeld(bool held)
{
    paintingHeld_ = held;
    if (!held && changedWhileHeld_) {
        changedWhileHeld_ = false;
        showElided();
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

void StatusPanel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void StatusPanel::showElided()
{
    const int room = contentsRect().width() - 2 * kTextMargin;
    QLabel::setText(fontMetrics().elidedText(text_, elide_, std::max(room, 0)));
    // As rich text, so that a long sentence (a connection diagnosis) wraps instead of running
    // off the screen.
    setToolTip(Qt::convertFromPlainText(sentence_, Qt::WhiteSpaceNormal));
}
