#pragma once

#include <QWidget>

class QLabel;

// The wiring picture: cable, level converter and target board, with a short note.
class TForm3 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    void showWindow();
    // The picture as stored among the resources, decoded; null if it could not be.
    static QImage picture();

private:
    void FormCreate();

    QLabel *image1_ = nullptr;
    QLabel *label1_ = nullptr;
};
