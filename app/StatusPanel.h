#pragma once

#include <QFrame>
#include <QString>

// One panel of the status bar. A text wider than the panel is shown shortened with an
// ellipsis, never cut off, and in full as the tooltip; text() is always the full text.
class StatusPanel : public QFrame
{
    Q_OBJECT

public:
    StatusPanel(Qt::Alignment alignment, Qt::TextElideMode elide, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    Qt::Alignment alignment_;
    Qt::TextElideMode elide_;
};
