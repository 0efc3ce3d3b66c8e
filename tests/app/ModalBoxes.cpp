#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

ModalBoxes::ModalBoxes()
{
    poll_.setInterval(1);
    connect(&poll_, &QTimer::timeout, this, [this] { answer(); });
    poll_.start();
}

void ModalBoxes::answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen.push_back({box->windowTitle(), box->text(), box->icon(), box->detailedText()});
    QAbstractButton *pressed = box->defaultButton();
    if (!answers.empty()) {
        pressed = box->button(answers.front());
        answers.pop_front();
    }
    if (!pressed)
        pressed = box->buttons().value(0);
    pressed->click();
}
