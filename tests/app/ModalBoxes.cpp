#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

ModalBoxes::ModalBoxes()
{
    poll_.setInterval(1);
    connect(&poll_, &QTimer::timeout, this, [this] { answer(); });
    poll_.start();
}

void ModalBoxes::answer()
{
    if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
        if (!dialog->isVisible())
            return;
        if (fileNames.empty()) {
            dialog->reject();
            return;
        }
        // As typed into the name box: selectFile() leaves a box that has the focus alone.
        const QFileInfo chosen(fileNames.front());
        dialog->setDirectory(chosen.absolutePath());
        for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
            view->clearSelection();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(chosen.fileName());
        fileNames.pop_front();
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it; it checks the name
        return;
    }
    if (auto *prompt = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
        if (!prompt->isVisible())
            return;
        if (typedTexts.empty()) {
            prompt->reject();
            return;
        }
        prompt->setTextValue(typedTexts.front());
        typedTexts.pop_front();
        prompt->accept();
        return;
    }
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen.push_back({box->windowTitle(), box->text(), box->icon(), box->detailedText()});
    if (whileBoxShown)
        whileBoxShown();
    QAbstractButton *pressed = box->defaultButton();
    if (!answers.empty()) {
        pressed = box->button(answers.front());
        answers.pop_front();
    }
    if (!pressed)
        pressed = box->buttons().value(0);
    pressed->click();
}
