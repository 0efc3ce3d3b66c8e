#pragma once

#include "seams/WindowSeam.h"

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <functional>

class QTextStream;
struct ProgrammingState;

// The window seam on a terminal, for zir. Status and progress go to standard error as one
// line redrawn in place, and only when it is a terminal; boxes are printed and answered as a
// script would; the dialogs answer with the file names of the command line; the memory
// buttons and the lock and fuse boxes are values the verb sets and reads.
class TerminalWindow : public WindowSeam
{
public:
    struct Options
    {
        bool progress = false; // standard error is a terminal and -q was not given
        bool force = false;    // questions whose Yes cannot be undone are answered Yes
        bool eeprom = false;   // the "eeprom" memory button
        QString openFile;      // what the open dialog answers
        QString saveFile;      // what the save dialog answers
        // Set by a production run: status and count go to it, and nothing is drawn.
        std::function<void(const QString &status, int done, int total)> progressTo = {};
    };

    TerminalWindow(QTextStream &err, ProgrammingState &state, const Options &options);

    void setStatusText(int panel, const QString &text) override;
    // A terminal has room for the whole sentence.
    void setStatusAbridged(int panel, const QString &, const QString &sentence) override
    {
        setStatusText(panel, sentence);
    }
    QString statusText(int panel) const override;
    void setGaugeRange(int minimum, int maximum) override;
    void setGaugePosition(int position) override;
    void processEvents() override;
    int messageBox(const QString &title, const QString &text, Icon icon, int buttons,
                   int defaultButton = 0) override;
    int detailedMessageBox(const QString &title, const QString &text, const QString &detail,
                           Icon icon, int buttons) override;
    // A script cannot choose; the verbs decide before any such question is asked.
    int choiceBox(const QString &title, const QString &text, Icon icon,
                  const std::vector<Choice> &choices, int defaultButton) override;
    void setOpenFilter(const QString &) override {}
    QString openFileName() override { return options_.openFile; }
    void setSaveFilter(const QString &) override {}
    void setSaveDefaultExt(const QString &) override {}
    QString saveFileName() override { return options_.saveFile; }
    bool isChecked(const QString &name) const override;
    void setChecked(const QString &name, bool checked) override { checked_[name] = checked; }
    QString controlText(const QString &name) const override { return texts_.value(name); }
    void setControlText(const QString &name, const QString &text) { texts_[name] = text; }
    void setControlEnabled(const QString &, bool) override {}

    // An operation list changes these between its operations.
    void setEepromSelected(bool eeprom) { options_.eeprom = eeprom; }
    void setSaveFile(const QString &fileName) { options_.saveFile = fileName; }

    // Takes the progress line away, so that what follows starts on a clean line.
    void clearProgress();
    // A new step of a run: its progress counts from nothing, not on from the last step's.
    void startStep();
    // A question was answered No for want of --force.
    bool refusedQuestion() const { return refused_; }

private:
    void drawProgress(bool force);

    QTextStream &err_;
    ProgrammingState &state_;
    Options options_;
    QString status_[3];
    QMap<QString, bool> checked_;
    QMap<QString, QString> texts_;
    int gaugeMin_ = 0, gaugeMax_ = 0, gaugePosition_ = 0;
    bool lineShown_ = false;
    bool refused_ = false;
    QElapsedTimer started_;
    qint64 drawnAtMs_ = -1;
};
