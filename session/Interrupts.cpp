#include "session/Interrupts.h"

#include "resources/StringTable.h"

#include <QTextStream>
#include <csignal>
#include <iterator>

namespace {

// A signal handler can only leave a flag behind; this is it.
volatile std::sig_atomic_t caught = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction previous[std::size(kSignals)];

void onSignal(int number)
{
    if (caught == 0)
        caught = number;
}

} // namespace

InterruptGuard::InterruptGuard()
{
    caught = 0;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking open or write gives up at the signal. The handler stays for
    // a second Ctrl-C: the run still ends at its next test, with the lines released, rather
    // than dying with them driven.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &previous[i]);
}

InterruptGuard::~InterruptGuard()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &previous[i], nullptr);
}

bool InterruptGuard::requested()
{
    return caught != 0;
}

int InterruptGuard::signalNumber()
{
    return caught;
}

int InterruptGuard::exitCode()
{
    return 128 + (caught != 0 ? int(caught) : SIGINT);
}

int sayInterrupted(QTextStream &err)
{
    if (InterruptGuard::signalNumber() != SIGPIPE)
        err << str(S::ZirInterrupted) << '\n';
    return InterruptGuard::exitCode();
}
