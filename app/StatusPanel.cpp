#include "StatusPanel.h"

#include <QPainter>

namespace {

constexpr int kTextMargin = 3;

} // namespace

StatusPanel::StatusPanel(Qt::Alignment alignment, Qt::TextElideMode elide, QWidget *parent)
    : QFrame(parent), alignment_(alignment | Qt::AlignVCenter), elide_(elide)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusPanel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setToolTip(text);
    // Only a repaint: the panel's size does not follow its text.
    update();
}

QSize StatusPanel::sizeHint() const
{
    return QSize(0, fontMetrics().height() + 2 * (frameWidth() + 1));
}

QSize StatusPanel::minimumSizeHint() const
{
    return sizeHint();
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    const QRect area = contentsRect().adjusted(kTextMargin, 0, -kTextMargin, 0);
    QPainter painter(this);
    painter.drawText(area, int(alignment_), fontMetrics().elidedText(text_, elide_, area.width()));
}
