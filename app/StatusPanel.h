#pragma once

#include <QLabel>
#include <QString>

// One panel of the status bar. A text wider than the panel is shown shortened with an
// ellipsis, never cut off, and in full as the tooltip; text() is always the full text.
// Assistive tools read the full text under the panel's name, and hear every change. A text
// given with a sentence shows the text, and gives the sentence to the tooltip and to
// assistive tools.
//
// A run sets a panel's text at every byte while painting is held back: the text is then only
// kept, and shown (shortened to the panel's width) when painting resumes.
class StatusPanel : public QLabel
{
    Q_OBJECT

public:
    StatusPanel(Qt::Alignment alignment, Qt::TextElideMode elide, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text) { setText(text, text); }
    void setText(const QString &text, const QString &sentence);
    // What the tooltip and assistive tools say: the sentence, or else the text.
    QString sentence() const { return sentence_; }
    QString shownText() const { return QLabel::text(); }
    void setPaintingHeld(bool held);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showElided();
    void holdHeight();

    QString text_;
    QString sentence_;
    Qt::TextElideMode elide_;
    bool paintingHeld_ = false;
    bool changedWhileHeld_ = false;
};
