#include "UAjuda.h"

#include "DesignScale.h"
#include "WindowRole.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 594;
constexpr int kClientHeight = 411;

} // namespace

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

TFormAjuda::TFormAjuda(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    installWindowRoles();
    setObjectName(QStringLiteral("FormAjuda"));
    setFixedSize(scaled(kClientWidth, this), scaled(kClientHeight, this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo1_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(memo1_);
    FormCreate();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormAjuda::FormCreate()
{
    setWindowTitle(str(S::HelpCaption));
    // The table keeps the text's CR LF line ends; the text box wants plain line feeds.
    memo1_->setPlainText(str(S::HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    memo1_->setAccessibleName(str(S::HelpCaption));
}

void TFormAjuda::showWindow()
{
    bringForward(this);
}
