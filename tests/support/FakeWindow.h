#pragma once

#include "seams/WindowSeam.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

// The window seam for tests: records what the operations show and answers the dialogs and
// message boxes from scripts.
class FakeWindow : public WindowSeam
{
public:
    struct Box
    {
        QString title;
        QString text;
        Icon icon;
        int buttons;
        int defaultButton;
        QString detail{}; // the unfoldable detail of a detailed box
    };

    void setStatusText(int panel, const QString &text) override;
    void setStatusAbridged(int panel, const QString &shown, const QString &sentence) override;
    QString statusText(int panel) const override;
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugePosition(int position) override;
    void processEvents() override;
    int messageBox(const QString &title, const QString &text, Icon icon, int buttons,
                   int defaultButton = 0) override;
    int detailedMessageBox(const QString &title, const QString &text, const QString &detail,
                           Icon icon, int buttons) override;
    void setOpenFilter(const QString &filter) override { openFilter = filter; }
    QString openFileName() override;
    void setSaveFilter(const QString &filter) override { saveFilter = filter; }
    void setSaveDefaultExt(const QString &extension) override { saveDefaultExt = extension; }
    QString saveFileName() override;
    bool isChecked(const QString &name) const override { return checked.value(name); }
    void setChecked(const QString &name, bool value) override { checked[name] = value; }
    QString controlText(const QString &name) const override { return texts.value(name); }
    void setControlEnabled(const QString &name, bool enabled) override;

    QString status[3];
    QString sentence[3];        // what a tooltip or a screen reader gets of each panel
    QStringList statusHistory0; // every text put into panel 0, in order
    int gaugeMin = 0, gaugeMax = 0, gaugePosition = 0;
    int eventsProcessed = 0;
    std::function<void()> onProcessEvents; // runs nested handlers, as the event loop would
    std::vector<Box> boxes;
    std::deque<int> boxAnswers; // default: the box's default button, else Ok
    QString openFilter, saveFilter, saveDefaultExt;
    std::deque<QString> openAnswers, saveAnswers; // default: cancelled
    int openShown = 0, saveShown = 0;
    QMap<QString, bool> checked;
    QMap<QString, QString> texts;
    QMap<QString, bool> enabled;
    QStringList enableHistory; // "name=0" / "name=1"
};
