#pragma once

#include <QWidget>

class QLabel;

// The "aguarde..." panel on screen while the program starts, a command-line run included.
class TSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TSplash(QWidget *parent = nullptr);

    // Shows the panel and paints it at once: the start-up that follows blocks the event loop.
    void showNow();

private:
    void FormCreate();

    QLabel *panel1_ = nullptr;
};
