#pragma once

#include "files/FileFormat.h"
#include "files/ProgramImage.h"
#include "link/MonotonicClock.h"
#include "link/ProgrammingState.h"
#include "ops/OpResult.h"
#include "session/ExitCode.h"
#include "session/Plan.h"
#include "session/TerminalWindow.h"
#include "session/VerbCall.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Link;
class Narration;
struct ChipRow;
struct PlanSession;

// The verbs' name for their plan: their command line, checked.
using Invocation = Plan;

// How a verb makes sure of the chip before its operation.
enum class ChipCheck {
    None,        // the verb checks for itself
    Signature,   // the chip's signature must be the part given with -p
    ErasesFirst, // the same, but a signature hidden by the lock bits waits for the erase
};

// One device verb's run: the state, the terminal window and the link on the opened port.
class ChipSession
{
public:
    ChipSession(const VerbCall &call, const Invocation &invocation);
    ~ChipSession();

    // Opens the port as the window does and puts the chip's row in force; false after it
    // has said why not.
    bool open(TerminalWindow::Options options = {});
    // Says (-v) what a driver call costs on the opened port, and makes the verb's check of
    // the chip: 0 when the verb may go on, else its exit code, the cause said.
    int checkChip(ChipCheck check);
    // open, then checkChip.
    int start(TerminalWindow::Options options, ChipCheck check);
    // "Apagar", with what -v says before and after it: 0 or the exit code.
    int erase();
    bool erasedAlready() const { return erased_; }
    // A chip whose lock bits hid its signature is erased, then checked: 0 or the exit code.
    int eraseHiddenAndCheck();
    // After the verb's own erase, the check a hidden signature put off: 0 or the exit code.
    int checkAfterErase();
    // -v: what the operation is about to do; after it, the bytes each operation said did
    // (`bytes` if given) and the time taken. Nothing without -v.
    void narrate(const Operation &operation, int bytes, const vetorbyte *image = nullptr);
    void narrated(int bytes = -1);
    // This session as an operation list runs on it.
    PlanSession planSession();
    // Only with -v.
    const Narration *narration() const { return narration_.get(); }
    // The exit code of an operation's end; says what went wrong on standard error.
    int finish(const OpResult &result);
    // After an error thrown out of an operation: the lines left idle, as far as the port lets.
    void releaseLines();

    // A production run keeps a failed chip's cause for its table, log and JSON, and the advice
    // apart, to say once; without these both go to standard error with the rest.
    void reportTo(std::function<void(const QString &cause)> cause,
                  std::function<void(const QString &advice)> advice);
    // What made the chip fail, in one line; said as `line` when that is given.
    void failure(const QString &cause, const QString &line = QString());
    // What to check after a failure.
    void advise(const QString &text);

    Link &link() { return *link_; }
    TerminalWindow &window() { return *window_; }
    ProgrammingState &state() { return state_; }
    Clock &clock() { return clock_; }

private:
    const VerbCall &call_;
    const Invocation &invocation_;
    MonotonicClock ownClock_;
    Clock &clock_;
    ProgrammingState state_;
    std::unique_ptr<TerminalWindow> window_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<Narration> narration_;
    std::vector<std::pair<Operation, int>> narrated_;
    qint64 narratedFrom_ = 0;
    bool signatureHidden_ = false;
    bool erased_ = false;
    std::function<void(const QString &)> causeTo_, adviceTo_;
};
