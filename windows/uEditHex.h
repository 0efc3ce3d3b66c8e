#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QString>

class QAction;
class QCheckBox;
class QFileDialog;
namespace Okteta {
class ByteArrayColumnView;
class PieceTableByteArrayModel;
} // namespace Okteta

// The hex editor window: any file opened, edited byte by byte and saved under a chosen name.
// Unsaved edits are never dropped without the close question: not on closing the window,
// not on opening another file, not when the program ends.
class TFormEditHex : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxFileSize = 10000000;

    explicit TFormEditHex(QWidget *parent = nullptr);
    ~TFormEditHex() override;

    void showWindow();

    // The control: its data, current file name and modified state.
    QByteArray data() const;
    QString fileName() const { return fileName_; }
    bool isModified() const;
    Okteta::ByteArrayColumnView *view() const { return view_; }

    void CheckBox1Click();
    void CheckBox2Click();
    void Abrir1Click();
    void Salvar1Click();
    void Salvarcomo1Click();
    void Sair1Click();
    // Asks the close question when there are unsaved edits; true when the data may go.
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void buildMenus();
    void buildDialogs();
    void setData(const QByteArray &bytes);
    void loadFromFile(const QString &name);
    void saveToFile(const QString &name);
    void showTitle();
    bool save();
    bool saveAs();
    void goToAddress();
    void findBytes();
    void undo();
    void redo();
    QString runDialog(QFileDialog *dialog);

    Okteta::ByteArrayColumnView *view_ = nullptr;
    Okteta::PieceTableByteArrayModel *model_ = nullptr;
    QString fileName_;
    QCheckBox *checkBox1_ = nullptr;
    QCheckBox *checkBox2_ = nullptr;
    QFileDialog *openDialog_ = nullptr;
    QFileDialog *saveDialog_ = nullptr;
};
