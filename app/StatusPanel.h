#pragma once

#include <QFrame>
#include <QString>

// One panel of the status bar. A text wider than the panel is shown shortened with an
// ellipsis, never cut off, and in full as the tooltip; text() is always the full text.
// Assistive tools read the full text under the panel's name, and hear every change.
//
// A run sets a panel's text at every byte while painting is held back, so setting a text
// only stores it: shortening it to the panel's width waits until the panel is painted, and a
// panel whose text did not change is not painted again when painting resumes.
class StatusPanel : public QFrame
{
    Q_OBJECT

public:
    StatusPanel(Qt::Alignment alignment, Qt::TextElideMode elide, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    QString shownText() const; // what the panel paints: the text, shortened if need be
    void setPaintingHeld(bool held);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect textRect() const;
    void holdHeight();

    QString text_;
    Qt::Alignment alignment_;
    Qt::TextElideMode elide_;
    bool paintingHeld_ = false;
    bool changedWhileHeld_ = false;
};
