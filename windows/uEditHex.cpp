#include "uEditHex.h"

#include "DesignScale.h"
#include "UAjuda.h"
#include "WindowGuard.h"
#include "files/FileAccess.h"
#include "files/ProgramImage.h"
#include "resources/StringTable.h"

#include <Okteta/ByteArrayColumnView>
#include <Okteta/PieceTableByteArrayModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr QSize kWindowSize(648, 442);
constexpr int kStripHeight = 25;
constexpr int kBytesPerLine = 16;

struct MenuEntry
{
    const char *name;
    S text;
    void (TFormEditHex::*handler)();
    QKeySequence::StandardKey key;
};

} // namespace

TFormEditHex::TFormEditHex(QWidget *parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormEditHex"));
    resize(kWindowSize * designScale(this));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The strip with the two boxes stands over the bytes like a splitter bar.
    auto *strip = new QWidget(central);
    strip->setObjectName(QStringLiteral("Splitter1"));
    strip->setFixedHeight(scaled(kStripHeight, this));
    checkBox1_ = new QCheckBox(strip);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox1_->move(scaled(5, this), scaled(3, this));
    checkBox2_ = new QCheckBox(strip);
    checkBox2_->setObjectName(QStringLiteral("CheckBox2"));
    checkBox2_->move(scaled(128, this), scaled(3, this));
    layout->addWidget(strip);

    view_ = new Okteta::ByteArrayColumnView(central);
    view_->setObjectName(QStringLiteral("MPHexEditor1"));
    view_->setLayoutStyle(Okteta::AbstractByteArrayView::FixedLayoutStyle);
    view_->setNoOfBytesPerLine(kBytesPerLine);
    view_->setValueCoding(Okteta::AbstractByteArrayView::HexadecimalCoding);
    view_->setOffsetCoding(Okteta::AbstractByteArrayView::HexadecimalOffset);
    view_->toggleOffsetColumn(true);
    view_->setVisibleCodings(Okteta::AbstractByteArrayView::ValueAndCharCodings);
    view_->setOverwriteMode(true);
    layout->addWidget(view_, 1);
    setCentralWidget(central);

    connect(checkBox1_, &QCheckBox::clicked, this,
            [this] { guarded(this, [this] { CheckBox1Click(); }); });
    connect(checkBox2_, &QCheckBox::clicked, this,
            [this] { guarded(this, [this] { CheckBox2Click(); }); });
    // The Insert key switches the control's mode too: the box shows the mode in force.
    connect(view_, &Okteta::AbstractByteArrayView::overwriteModeChanged, checkBox1_,
            [this](bool overwrite) { checkBox1_->setChecked(!overwrite); });
    buildMenus();
    buildDialogs();
    setData({});
    FormCreate();
}

TFormEditHex::~TFormEditHex()
{
    // The view must not outlive the model it draws.
    delete view_;
    delete model_;
}

void TFormEditHex::buildMenus()
{
    const MenuEntry file[] = {
        {"Abrir1", S::EditorOpen, &TFormEditHex::Abrir1Click, QKeySequence::Open},
        {"Salvar1", S::EditorSave, &TFormEditHex::Salvar1Click, QKeySequence::Save},
        {"Salvarcomo1", S::EditorSaveAs, &TFormEditHex::Salvarcomo1Click, QKeySequence::SaveAs},
        {"Sair1", S::EditorExit, &TFormEditHex::Sair1Click, QKeySequence::UnknownKey},
    };
    const MenuEntry edit[] = {
        {"Desfazer1", S::EditorUndo, &TFormEditHex::undo, QKeySequence::Undo},
        {"Refazer1", S::EditorRedo, &TFormEditHex::redo, QKeySequence::Redo},
        {"IrPara1", S::EditorGoTo, &TFormEditHex::goToAddress, QKeySequence::UnknownKey},
        {"Localizar1", S::EditorFind, &TFormEditHex::findBytes, QKeySequence::Find},
    };
    auto fill = [this](QMenu *menu, const MenuEntry *entries, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const MenuEntry &entry = entries[i];
            QAction *action = menu->addAction(str(entry.text));
            action->setObjectName(QLatin1String(entry.name));
            action->setShortcut(entry.key);
            connect(action, &QAction::triggered, this, [this, handler = entry.handler] {
                guarded(this, [this, handler] { (this->*handler)(); });
            });
            if (entry.handler == &TFormEditHex::Salvarcomo1Click)
                menu->addSeparator()->setObjectName(QStringLiteral("N1"));
        }
    };
    QMenu *fileMenu = menuBar()->addMenu(QString());
    fileMenu->setObjectName(QStringLiteral("Arquivo1"));
    fill(fileMenu, file, std::size(file));
    QMenu *editMenu = menuBar()->addMenu(QString());
    editMenu->setObjectName(QStringLiteral("Editar1"));
    fill(editMenu, edit, std::size(edit));
}

void TFormEditHex::buildDialogs()
{
    openDialog_ = new QFileDialog(this);
    openDialog_->setObjectName(QStringLiteral("OpenDialog1"));
    openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog_->setFileMode(QFileDialog::ExistingFile);
    saveDialog_ = new QFileDialog(this);
    saveDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog_->setFileMode(QFileDialog::AnyFile);
    saveDialog_->setOption(QFileDialog::DontConfirmOverwrite, false);
}

void TFormEditHex::FormCreate()
{
    showTitle();
    findChild<QMenu *>(QStringLiteral("Arquivo1"))->setTitle(str(S::EditorMenuFile));
    findChild<QMenu *>(QStringLiteral("Editar1"))->setTitle(str(S::EditorMenuEdit));
    checkBox1_->setText(str(S::EditorInsertMode));
    checkBox1_->adjustSize();
    checkBox2_->setText(str(S::EditorReadOnly));
    checkBox2_->adjustSize();
    view_->setAccessibleName(str(S::AccHexView));
}

void TFormEditHex::showWindow()
{
    bringForward(this);
}

// ---- the control --------------------------------------------------------------------

QByteArray TFormEditHex::data() const
{
    QByteArray bytes(int(model_->size()), '\0');
    if (!bytes.isEmpty())
        model_->copyTo(reinterpret_cast<Okteta::Byte *>(bytes.data()),
                       Okteta::AddressRange::fromWidth(0, model_->size()));
    return bytes;
}

bool TFormEditHex::isModified() const
{
    return model_->isModified();
}

// A fresh model for every load: the undo history belongs to the data it was made on.
void TFormEditHex::setData(const QByteArray &bytes)
{
    auto *fresh = new Okteta::PieceTableByteArrayModel(bytes);
    fresh->setModified(false);
    connect(fresh, &Okteta::AbstractByteArrayModel::modifiedChanged, this,
            &TFormEditHex::showTitle);
    view_->setByteArrayModel(fresh);
    delete model_;
    model_ = fresh;
    CheckBox1Click();
    CheckBox2Click();
}

void TFormEditHex::loadFromFile(const QString &name)
{
    setData(readWholeFile(name));
    fileName_ = name;
    showTitle();
}

void TFormEditHex::saveToFile(const QString &name)
{
    writeWholeFile(name, data());
    fileName_ = name;
    model_->setModified(false);
    showTitle();
}

// "prog.bin* - Editor HEX" while prog.bin has unsaved edits, as desktop editors show it.
void TFormEditHex::showTitle()
{
    const QString caption = str(S::EditorCaption);
    setWindowTitle(fileName_.isEmpty()
                       ? caption + QStringLiteral("[*]")
                       : QFileInfo(fileName_).fileName() + QStringLiteral("[*] - ") + caption);
    setWindowModified(isModified());
}

// ---- handlers -----------------------------------------------------------------------

void TFormEditHex::CheckBox1Click()
{
    view_->setOverwriteMode(!checkBox1_->isChecked());
}

void TFormEditHex::CheckBox2Click()
{
    const bool readOnly = checkBox2_->isChecked();
    view_->setReadOnly(readOnly);
    for (const char *name : {"Desfazer1", "Refazer1"})
        if (auto *action = findChild<QAction *>(QLatin1String(name)))
            action->setEnabled(!readOnly);
}

void TFormEditHex::Abrir1Click()
{
    if (!FormCloseQuery())
        return;
    const QString name = runDialog(openDialog_);
    if (name.isEmpty())
        return;
    if (FileSizeOf(name) > kMaxFileSize) {
        QMessageBox::critical(this, str(S::TitleError), str(S::FileTooLarge));
        return;
    }
    loadFromFile(name);
}

void TFormEditHex::Salvar1Click()
{
    save();
}

void TFormEditHex::Salvarcomo1Click()
{
    saveAs();
}

void TFormEditHex::Sair1Click()
{
    close();
}

bool TFormEditHex::save()
{
    if (fileName_.isEmpty())
        return saveAs();
    saveToFile(fileName_);
    return true;
}

bool TFormEditHex::saveAs()
{
    const QString name = runDialog(saveDialog_);
    if (name.isEmpty())
        return false;
    saveToFile(name);
    return true;
}

bool TFormEditHex::FormCloseQuery()
{
    if (!isModified())
        return true;
    QMessageBox box(QMessageBox::Information, str(S::TitleAttention), str(S::EditorSaveQuestion),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TFormEditHex::closeEvent(QCloseEvent *event)
{
    bool mayClose = false;
    guarded(this, [&] { mayClose = FormCloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    fileName_.clear();
    setData({});
    showTitle();
    event->accept();
}

QString TFormEditHex::runDialog(QFileDialog *dialog)
{
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

// ---- going about the bytes ----------------------------------------------------------

void TFormEditHex::goToAddress()
{
    const qint64 last = std::max<qint64>(0, model_->size() - 1);
    bool given = false;
    const QString text =
        QInputDialog::getText(this, str(S::EditorCaption), str(S::EditorGoToPrompt),
                              QLineEdit::Normal, QString(), &given)
            .trimmed();
    if (!given || text.isEmpty())
        return;
    bool isNumber = false;
    const qint64 address = text.toLongLong(&isNumber, 16);
    if (!isNumber || address < 0 || address > last) {
        QMessageBox::warning(this, str(S::TitleWarning),
                             str(S::EditorBadAddress).arg(QString::number(last, 16).toUpper()));
        return;
    }
    view_->setCursorPosition(Okteta::Address(address));
    view_->ensureCursorVisible();
}

void TFormEditHex::findBytes()
{
    bool given = false;
    QString text = QInputDialog::getText(this, str(S::EditorCaption), str(S::EditorFindPrompt),
                                         QLineEdit::Normal, QString(), &given);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    if (!given || text.isEmpty())
        return;
    static const QRegularExpression hexPairs(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hexPairs.match(text).hasMatch()) {
        QMessageBox::warning(this, str(S::TitleWarning), str(S::EditorBadBytes));
        return;
    }
    const QByteArray pattern = QByteArray::fromHex(text.toLatin1());
    const auto *bytes = reinterpret_cast<const Okteta::Byte *>(pattern.constData());
    // From just after the cursor, then once more from the start.
    Okteta::Address found = model_->indexOf(bytes, pattern.size(), view_->cursorPosition() + 1);
    if (found < 0)
        found = model_->indexOf(bytes, pattern.size(), 0);
    if (found < 0) {
        QMessageBox::information(this, str(S::TitleInformation), str(S::EditorNotFound));
        return;
    }
    view_->setSelection(found, found + pattern.size() - 1);
    view_->setCursorPosition(found);
    view_->ensureCursorVisible();
}

// Read-only holds for the history as it does for typing.
void TFormEditHex::undo()
{
    if (view_->isReadOnly())
        return;
    if (model_->versionIndex() > 0)
        model_->revertToVersionByIndex(model_->versionIndex() - 1);
}

void TFormEditHex::redo()
{
    if (view_->isReadOnly())
        return;
    if (model_->versionIndex() < model_->versionCount() - 1)
        model_->revertToVersionByIndex(model_->versionIndex() + 1);
}
