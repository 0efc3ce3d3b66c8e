#include "UEndIO.h"

#include "DesignScale.h"
#include "UAjuda.h"
#include "resources/StringTable.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPortInfo>

namespace {

constexpr int kClientWidth = 243;
constexpr int kClientHeight = 84;
constexpr int kComboWidth = 81;
constexpr QSize kOkSize(65, 24);
constexpr QSize kCancelSize(71, 24);

QStringList systemPorts()
{
    QStringList names;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        names << port.portName();
    return names;
}

} // namespace

TEndIO::TEndIO(PortChoice choice, QWidget *parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      choice_(std::move(choice))
{
    setObjectName(QStringLiteral("EndIO"));
    setModal(false);
    setFixedSize(scaled(kClientWidth, this), scaled(kClientHeight, this));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(8, this), 0, scaled(5, this), 0);
    row->setSpacing(scaled(6, this));
    comboBox1_ = new QComboBox(this);
    comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    comboBox1_->setEditable(true);
    comboBox1_->setInsertPolicy(QComboBox::NoInsert);
    // A name differing from a listed one only in case is another name: completion and Enter
    // must not swap it for the listed one.
    comboBox1_->completer()->setCaseSensitivity(Qt::CaseSensitive);
    comboBox1_->setFixedWidth(scaled(kComboWidth, this));
    bitBtn1_ = new QPushButton(this);
    bitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1_->setFixedSize(kOkSize * designScale(this));
    bitBtn1_->setDefault(true);
    bitBtn2_ = new QPushButton(this);
    bitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    bitBtn2_->setFixedSize(kCancelSize * designScale(this));
    bitBtn2_->setAutoDefault(false);
    row->addWidget(comboBox1_);
    row->addWidget(bitBtn1_);
    row->addWidget(bitBtn2_);

    connect(bitBtn1_, &QPushButton::clicked, this, &TEndIO::BitBtn1Click);
    // Esc rejects the dialog, as Cancelar does.
    connect(bitBtn2_, &QPushButton::clicked, this, &TEndIO::BitBtn2Click);
    FormCreate();
}

void TEndIO::FormCreate()
{
    setWindowTitle(str(S::PortDialogCaption));
    bitBtn1_->setText(str(S::PortOk));
    bitBtn2_->setText(str(S::PortCancel));
    comboBox1_->setAccessibleName(str(S::AccPortName));
}

void TEndIO::EndereoIO1Click()
{
    comboBox1_->clear();
    comboBox1_->clearEditText();
    comboBox1_->addItems(choice_.listPorts ? choice_.listPorts() : systemPorts());
    comboBox1_->setCurrentIndex(-1);
    comboBox1_->clearEditText();
    if (parentWidget() && !isVisible())
        move(parentWidget()->geometry().center() - rect().center());
    bringForward(this);
    comboBox1_->setFocus();
}

void TEndIO::BitBtn1Click()
{
    const QString name = comboBox1_->currentText();
    if (name.isEmpty()) {
        QMessageBox::critical(this, str(S::TitleError), str(S::PortEmpty));
        return;
    }
    // The running operation drives the open port at every byte: it keeps it until it ends.
    if (choice_.busy && choice_.busy()) {
        QMessageBox::warning(this, str(S::TitleWarning), str(S::PortChangeWaits));
        return;
    }
    choice_.choose(name);
    hide();
}

void TEndIO::BitBtn2Click()
{
    reject();
}
