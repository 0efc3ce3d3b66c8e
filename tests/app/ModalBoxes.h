#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

// Answers the modal message boxes the window shows, as a user would, and notes them.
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

private:
    void answer();
    QTimer poll_;
};
