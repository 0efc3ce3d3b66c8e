#include "session/ChipSession.h"

#include "link/Link.h"
#include "link/PortOpenError.h"
#include "ops/ChipErase.h"
#include "ops/ChipTable.h"
#include "ops/PartNames.h"
#include "ops/SignatureBytes.h"
#include "resources/StringTable.h"
#include "session/ChipDiagnosis.h"
#include "session/ChipTexts.h"
#include "session/Interrupts.h"
#include "session/Narration.h"
#include "session/PartCheck.h"
#include "session/PlanSession.h"
#include "session/Stopwatch.h"
#include "session/ZirEnvironment.h"
#include "session/ZirPorts.h"

#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <exception>

ChipSession::ChipSession(const VerbCall &call, const Invocation &invocation)
    : call_(call), invocation_(invocation),
      clock_(call.environment.clock ? *call.environment.clock : ownClock_)
{
}

ChipSession::~ChipSession() = default;

bool ChipSession::open(TerminalWindow::Options options)
{
    auto lines = std::make_shared<std::unique_ptr<SerialLines>>();
    const PortOpener &opener = call_.environment.opener;
    try {
        *lines = opener ? opener(invocation_.port)
                        : openZirPort(invocation_.port, clock_, call_.environment);
    } catch (const PortOpenError &e) {
        failure(e.cause(), "zir: " + e.cause());
        return false;
    } catch (const PortLost &e) {
        // An FT232R whose request failed while bit-bang started: a port that did not open.
        const QString cause =
            str(S::PortOtherError).arg(invocation_.port, QString::fromStdString(e.what()));
        failure(cause, "zir: " + cause);
        return false;
    }
    if (!*lines) {
        const QString cause = str(S::PortOtherError).arg(invocation_.port, QString());
        failure(cause, "zir: " + cause);
        return false;
    }
    // With -p auto still unresolved there is no chip yet: the probe chooses its own
    // instructions.
    if (invocation_.chip) {
        applyChipValues(*invocation_.chip, state_);
        state_.targetCode = memoryTargetCode(state_.targetCode, invocation_.eeprom);
    }
    state_.mode = quint8(invocation_.mode);
    options.progress = call_.environment.errIsTerminal && !invocation_.quiet;
    options.force = invocation_.force;
    options.eeprom = invocation_.eeprom;
    window_ = std::make_unique<TerminalWindow>(call_.err, state_, options);
    link_ = std::make_unique<Link>(state_, clock_, *window_,
                                   [lines](const QString &) { return std::move(*lines); });
    link_->setQuick(call_.environment.quick);
    return link_->OpenSerialPort(invocation_.port);
}

int ChipSession::checkChip(ChipCheck check)
{
    if (invocation_.verbose) {
        narration_ = std::make_unique<Narration>(*link_, clock_, call_.err);
        narration_->measureCallCost(invocation_.port);
    }
    // A chip without a signature only says so, and only when asked.
    if (check == ChipCheck::None || (!invocation_.part->hasSignature && !invocation_.verbose))
        return Success;
    PlanSession session = planSession();
    return checkPart(invocation_, session, check == ChipCheck::ErasesFirst, &signatureHidden_);
}

int ChipSession::start(TerminalWindow::Options options, ChipCheck check)
{
    return open(options) ? checkChip(check) : int(Failed);
}

int ChipSession::erase()
{
    if (narration_)
        narration_->erasing();
    const Stopwatch watch(clock_);
    if (const int code = finish(ChipErase(*link_, *window_)))
        return code;
    erased_ = true;
    if (narration_)
        narration_->erased(watch.seconds());
    return Success;
}

int ChipSession::eraseHiddenAndCheck()
{
    if (!signatureHidden_)
        return Success;
    if (const int code = erase())
        return code;
    return checkAfterErase();
}

int ChipSession::checkAfterErase()
{
    if (!signatureHidden_)
        return Success;
    signatureHidden_ = false;
    PlanSession session = planSession();
    return checkPart(invocation_, session, false);
}

void ChipSession::narrate(const Operation &operation, int bytes, const vetorbyte *image)
{
    if (!narration_)
        return;
    narration_->before(operation, bytes, image);
    narrated_.emplace_back(operation, bytes);
    narratedFrom_ = clock_.counter();
}

void ChipSession::narrated(int bytes)
{
    if (!narration_)
        return;
    const double seconds = double(clock_.counter() - narratedFrom_) / double(clock_.frequency());
    for (const auto &[operation, count] : narrated_)
        narration_->after(operation, bytes < 0 ? count : bytes, seconds);
    narrated_.clear();
}

PlanSession ChipSession::planSession()
{
    return {*link_,
            *window_,
            clock_,
            call_.out,
            call_.err,
            [this](const OpResult &result) { return finish(result); },
            [this](const QString &cause, const QString &line) { failure(cause, line); },
            [this](const QString &text) { advise(text); }};
}

void ChipSession::reportTo(std::function<void(const QString &)> cause,
                           std::function<void(const QString &)> advice)
{
    causeTo_ = std::move(cause);
    adviceTo_ = std::move(advice);
}

void ChipSession::failure(const QString &cause, const QString &line)
{
    if (causeTo_)
        causeTo_(cause.simplified());
    else
        call_.err << (line.isEmpty() ? cause : line) << '\n';
}

void ChipSession::advise(const QString &text)
{
    if (adviceTo_)
        adviceTo_(text);
    else
        call_.err << text << '\n';
}

int ChipSession::finish(const OpResult &result)
{
    window_->clearProgress();
    // What reached its end is done, whenever the signal came (an erase the chip has already
    // taken, for one).
    if (result.end == OpEnd::Succeeded)
        return Success;
    if (result.end == OpEnd::Cancelled || InterruptGuard::requested())
        return sayInterrupted(call_.err);
    // Wrong contents are the verb's to tell; the other ends leave their cause in panel 0.
    if (result.end == OpEnd::Failed)
        return ContentsWrong;
    const QString status = window_->statusText(0);
    if (result.end != OpEnd::NoAnswer) {
        if (!status.isEmpty())
            failure(status);
        return Failed;
    }
    // What the wire read is advice: in a production run it is said once per port.
    QString said;
    QTextStream text(&said);
    const KnownChip *other = explainNoAnswer(*link_, *window_, invocation_, text);
    text.flush();
    // A production table gives another chip than -p names as the cause, as a signature
    // check that found one would.
    if (other)
        failure(str(S::ZirPartMismatch).arg(invocation_.partText, QLatin1String(other->name)),
                status);
    else if (!status.isEmpty())
        failure(status);
    if (!said.isEmpty())
        advise(said.chopped(1));
    return Failed;
}

void ChipSession::releaseLines()
{
    if (window_)
        window_->clearProgress();
    if (link_ && link_->hasPort()) {
        try {
            link_->ReleaseLines();
        } catch (const std::exception &) {
            // The error that led here is the one to report.
        }
    }
}
