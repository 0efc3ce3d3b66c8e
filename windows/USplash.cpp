#include "USplash.h"

#include "DesignScale.h"
#include "WindowRole.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int kWidth = 203;
constexpr int kHeight = 59;
constexpr int kBevel = 4;
constexpr int kExposeWaitMs = 500;
const QColor kSilver(192, 192, 192);

} // namespace

TSplash::TSplash(QWidget *parent)
    // Not on top of everything: the boxes the start-up shows (the port box, the usage box, the
    // RESET prompt) and the main window of a command-line run come after it, so a window
    // manager stacks them above it.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    installWindowRoles();
    setObjectName(QStringLiteral("Splash"));
    setFixedSize(scaled(kWidth, this), scaled(kHeight, this));
    setAutoFillBackground(true);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, kSilver);
    setPalette(silver);

    panel1_ = new QLabel(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel1_->setLineWidth(kBevel);
    panel1_->setAlignment(Qt::AlignCenter);
    panel1_->setGeometry(1, 1, width() - 2, height() - 2);
    FormCreate();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash::FormCreate()
{
    panel1_->setText(str(S::PleaseWait));
    setWindowTitle(str(S::SplashName));
    setAccessibleName(str(S::SplashName));
}

void TSplash::showNow()
{
    show();
    // Painting needs the window on screen, which takes the window system a moment.
    QElapsedTimer waited;
    waited.start();
    while (!windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, kExposeWaitMs);
    repaint();
    QCoreApplication::processEvents();
}
