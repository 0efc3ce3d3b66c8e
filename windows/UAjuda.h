#pragma once

#include <QWidget>

class QPlainTextEdit;

// The help window: the operating instructions, read-only.
class TFormAjuda : public QWidget
{
    Q_OBJECT

public:
    explicit TFormAjuda(QWidget *parent = nullptr);

    // Shows the window, or brings it forward when it is already shown.
    void showWindow();

private:
    void FormCreate();

    QPlainTextEdit *memo1_ = nullptr;
};

// Shows a tool window or brings it forward.
void bringForward(QWidget *window);
