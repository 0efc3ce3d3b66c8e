#include "FormBench.h"

#include "link/PortOpenError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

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

StartOptions FormBench::options(const QString &settingsPath)
{
    settingsPath_ = settingsPath.isEmpty() ? iniPath() : settingsPath;
    StartOptions options;
    options.settingsPath = settingsPath_;
    options.clock = &clock;
    options.arguments = arguments;
    options.opener = [this](const QString &name) -> std::unique_ptr<SerialLines> {
        openedNames << name;
        if (failOpen)
            throw PortOpenError(QStringLiteral("cause: ") + name);
        released = false;
        auto probe = std::make_unique<ProbeLines>(*chip, released, lineLog);
        lines = probe.get();
        return probe;
    };
    return options;
}

TForm1 &FormBench::start(const QString &settingsPath)
{
    form = std::make_unique<TForm1>(options(settingsPath));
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
