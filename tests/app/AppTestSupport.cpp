#include "AppTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// One QApplication for the whole program, on the offscreen platform.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[9] = "test_app";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

const auto *const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

// Qt's offscreen platform never frees its screen: not ours to report under the sanitizers.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n";
}

void ProbeLines::setDtr(bool asserted)
{
    log_ << QStringLiteral("DTR=%1").arg(asserted);
    chip_.setDtr(asserted);
}

void ProbeLines::setRts(bool asserted)
{
    log_ << QStringLiteral("RTS=%1").arg(asserted);
    chip_.setRts(asserted);
}

bool ProbeLines::cts()
{
    if (onCts)
        onCts();
    return chip_.cts();
}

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
    seen.push_back({box->windowTitle(), box->text(), box->icon()});
    QAbstractButton *pressed = box->defaultButton();
    if (!answers.empty()) {
        pressed = box->button(answers.front());
        answers.pop_front();
    }
    if (!pressed)
        pressed = box->buttons().value(0);
    pressed->click();
}

FormBench::FormBench(ChipModel model) : chip(std::make_unique<SimChip>(model, clock)) {}

FormBench::~FormBench() = default;

void FormBench::writeIni(const QString &text) const
{
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

QString FormBench::readIni() const
{
    QFile file(iniPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

TForm1 &FormBench::start(const QString &settingsPath)
{
    settingsPath_ = settingsPath.isEmpty() ? iniPath() : settingsPath;
    StartOptions options;
    options.settingsPath = settingsPath_;
    options.clock = &clock;
    options.opener = [this](const QString &name) -> std::unique_ptr<SerialLines> {
        openedNames << name;
        if (failOpen)
            return nullptr;
        released = false;
        auto probe = std::make_unique<ProbeLines>(*chip, released, lineLog);
        lines = probe.get();
        return probe;
    };
    form = std::make_unique<TForm1>(options);
    return *form;
}

void FormBench::restart()
{
    form.reset();
    lines = nullptr;
    start(settingsPath_);
}

QAbstractButton *FormBench::button(const QString &name) const
{
    auto *found = form->findChild<QAbstractButton *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

QAction *FormBench::action(const QString &name) const
{
    auto *found = form->findChild<QAction *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

void FormBench::click(const QString &name) const
{
    button(name)->click();
}

void FormBench::trigger(const QString &name) const
{
    action(name)->trigger();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
