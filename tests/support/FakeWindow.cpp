#include "FakeWindow.h"

void FakeWindow::setStatusText(int panel, const QString &text)
{
    setStatusAbridged(panel, text, text);
}

void FakeWindow::setStatusAbridged(int panel, const QString &shown, const QString &said)
{
    status[panel] = shown;
    sentence[panel] = said;
    if (panel == 0)
        statusHistory0 << shown;
}

QString FakeWindow::statusText(int panel) const
{
    return status[panel];
}

void FakeWindow::setGaugeRange(int minimum, int maximum)
{
    gaugeMin = minimum;
    gaugeMax = maximum;
}

void FakeWindow::setGaugePosition(int position)
{
    gaugePosition = position;
}

void FakeWindow::processEvents()
{
    ++eventsProcessed;
    if (onProcessEvents)
        onProcessEvents();
}

int FakeWindow::messageBox(const QString &title, const QString &text, Icon icon, int buttons,
                           int defaultButton)
{
    boxes.push_back({title, text, icon, buttons, defaultButton});
    if (boxAnswers.empty())
        return defaultButton ? defaultButton : Ok;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

int FakeWindow::detailedMessageBox(const QString &title, const QString &text, const QString &detail,
                                   Icon icon, int buttons)
{
    const int answer = messageBox(title, text, icon, buttons);
    boxes.back().detail = detail;
    return answer;
}

QString FakeWindow::openFileName()
{
    ++openShown;
    if (openAnswers.empty())
        return {};
    QString name = openAnswers.front();
    openAnswers.pop_front();
    return name;
}

QString FakeWindow::saveFileName()
{
    ++saveShown;
    if (saveAnswers.empty())
        return {};
    QString name = saveAnswers.front();
    saveAnswers.pop_front();
    return name;
}

void FakeWindow::setControlEnabled(const QString &name, bool value)
{
    enabled[name] = value;
    enableHistory << name + (value ? "=1" : "=0");
}
