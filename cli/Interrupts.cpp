#include "Interrupts.h"

#include <csignal>

namespace {

// A signal handler can only leave a flag behind; this is it.
volatile std::sig_atomic_t interrupted = 0;

struct sigaction previousInt, previousTerm;

void onSignal(int)
{
    interrupted = 1;
}

} // namespace

InterruptGuard::InterruptGuard()
{
    interrupted = 0;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler stays for a second Ctrl-C: the run still ends at its next test, with the
    // lines released, rather than dying with them driven.
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

bool InterruptGuard::requested()
{
    return interrupted != 0;
}
