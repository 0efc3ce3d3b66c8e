#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

// Answers the modal message boxes the window shows, as a user would, and notes them; a file
// dialog gets the next of fileNames typed in, or is cancelled when none is left; a text
// prompt likewise gets the next of typedTexts.
class ModalBoxes : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QString detail{}; // behind the box's details button
    };

    ModalBoxes();

    std::vector<Seen> seen;
    std::deque<QMessageBox::StandardButton> answers; // default: the box's default button
    std::deque<QString> fileNames;
    std::deque<QString> typedTexts; // for text prompts; none left cancels them
    std::function<void()> whileBoxShown; // runs before a message box is answered

private:
    void answer();
    QTimer poll_;
};
