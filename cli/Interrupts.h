#pragma once

// Ctrl-C (SIGINT) and SIGTERM while a device verb runs: the handler only notes the request;
// the terminal window turns it into the cancel flag the operations test once per byte. The
// previous handlers come back when the guard goes.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

    // A signal came since the guard was made.
    static bool requested();
};
