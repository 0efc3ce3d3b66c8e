#include "session/RunOnChip.h"

#include "session/ChipFinder.h"
#include "session/Interrupts.h"
#include "session/ZirEnvironment.h"

#include <QTextStream>
#include <csignal>
#include <exception>

int runOnChip(const VerbCall &call, unsigned optionSet,
              const std::function<int(const Invocation &, ChipSession &)> &body,
              const std::function<QString(const Invocation &)> &check)
{
    Invocation invocation;
    QString problem =
        parsePlan(QLatin1String(call.name), call.words, optionSet, call.argumentCount,
                  QLatin1String(call.synopsis), call.environment.portVariable, invocation);
    // With -p auto, what the call asks is checked against the chip once it is found.
    const bool findsPart = invocation.autoPart && !(optionSet & FindsChipItself);
    if (problem.isEmpty() && check && !findsPart)
        problem = check(invocation);
    if (!problem.isEmpty()) {
        call.err << problem << '\n';
        return UsageError;
    }
    InterruptGuard guard;
    ChipSession session(call, invocation);
    int code = Failed;
    try {
        code = findsPart ? findPart(call, invocation) : int(Success);
        if (code == Success && findsPart && check) {
            problem = check(invocation);
            if (!problem.isEmpty()) {
                call.err << problem << '\n';
                code = UsageError;
            }
        }
        if (code == Success)
            code = body(invocation, session);
    } catch (const std::exception &e) {
        session.releaseLines();
        // A signal is the cause of whatever it interrupted (an output pipe that would not
        // open, a write to a reader that has gone).
        if (InterruptGuard::requested()) {
            code = sayInterrupted(call.err);
        } else {
            QString text = QString::fromUtf8(e.what());
            call.err << text.replace(QLatin1Char('\r'), QLatin1Char('\n')) << '\n';
            code = Failed;
        }
    }
    call.out.flush();
    call.err.flush();
    // Whoever read the results has gone, before or while they were written.
    if (InterruptGuard::signalNumber() == SIGPIPE)
        code = InterruptGuard::exitCode();
    return code;
}
