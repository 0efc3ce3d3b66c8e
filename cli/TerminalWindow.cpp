#include "TerminalWindow.h"

#include "Interrupts.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"

#include <QTextStream>

namespace {

// Redrawing costs a write to the terminal; ten times a second is smooth enough.
constexpr qint64 kRedrawMs = 100;

const QString kEepromButton = QStringLiteral("RadioButton2");

QString elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TerminalWindow::TerminalWindow(QTextStream &err, ProgrammingState &state, const Options &options)
    : err_(err), state_(state), options_(options)
{
    started_.start();
}

void TerminalWindow::setStatusText(int panel, const QString &text)
{
    status_[panel] = text;
    if (panel == 0)
        drawProgress(true);
}

QString TerminalWindow::statusText(int panel) const
{
    return status_[panel];
}

void TerminalWindow::setGaugeRange(int minimum, int maximum)
{
    gaugeMin_ = minimum;
    gaugeMax_ = maximum;
}

void TerminalWindow::setGaugePosition(int position)
{
    gaugePosition_ = position;
    drawProgress(position == gaugeMax_); // the last byte is always shown
}

void TerminalWindow::processEvents()
{
    // The operations clear the cancel flag once their connection check has passed; a signal
    // that came before must still stop them, so it is handed on at every chance.
    if (InterruptGuard::requested())
        state_.cancel = true;
}

int TerminalWindow::messageBox(const QString &title, const QString &text, Icon icon, int buttons,
                               int)
{
    return detailedMessageBox(title, text, QString(), icon, buttons);
}

int TerminalWindow::detailedMessageBox(const QString &, const QString &text, const QString &detail,
                                       Icon, int buttons)
{
    clearProgress();
    // The texts were made for a box, some with bare CRs; on a terminal they would overwrite.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), '\n');
    err_ << shown << '\n';
    if (!detail.isEmpty())
        err_ << detail << '\n';
    // A script cannot answer a question; it only confirms what the command line confirmed.
    if ((buttons & Yes) && (buttons & No)) {
        if (options_.force)
            return Yes;
        refused_ = true;
        err_ << str(S::ZirQuestionRefused) << '\n';
        err_.flush();
        return No;
    }
    err_.flush();
    if (buttons & Ok)
        return Ok;
    return (buttons & Cancel) ? Cancel : Ok;
}

int TerminalWindow::choiceBox(const QString &title, const QString &text, Icon icon,
                              const std::vector<Choice> &, int)
{
    detailedMessageBox(title, text, QString(), icon, Ok);
    return Cancel;
}

bool TerminalWindow::isChecked(const QString &name) const
{
    if (name == kEepromButton)
        return options_.eeprom;
    return checked_.value(name);
}

void TerminalWindow::drawProgress(bool force)
{
    if (options_.progressTo) {
        const int total = gaugeMax_ - gaugeMin_ + 1;
        const int done = total > 1 ? qBound(0, gaugePosition_ - gaugeMin_ + 1, total) : 0;
        options_.progressTo(status_[0], done, total > 1 ? total : 0);
        return;
    }
    if (!options_.progress)
        return;
    const qint64 now = started_.elapsed();
    if (!force && drawnAtMs_ >= 0 && now - drawnAtMs_ < kRedrawMs)
        return;
    drawnAtMs_ = now;
    QString line = status_[0];
    const int total = gaugeMax_ - gaugeMin_ + 1;
    if (total > 1 && !line.isEmpty()) {
        const int done = qBound(0, gaugePosition_ - gaugeMin_ + 1, total);
        line = str(S::ZirProgress)
                   .arg(status_[0])
                   .arg(int(qint64(done) * 100 / total))
                   .arg(done)
                   .arg(total)
                   .arg(elapsedText(now));
    }
    // Back to the start of the line, the new text, and the rest of the old one erased.
    err_ << '\r' << line << "\x1b[K";
    err_.flush();
    lineShown_ = true;
}

void TerminalWindow::clearProgress()
{
    if (!lineShown_)
        return;
    err_ << "\r\x1b[K";
    err_.flush();
    lineShown_ = false;
}

void TerminalWindow::startStep()
{
    gaugeMin_ = gaugeMax_ = gaugePosition_ = 0;
}
