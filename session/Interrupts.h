#pragma once

class QTextStream;

// The signals that ask a device verb to stop while it runs: Ctrl-C (SIGINT), SIGTERM, SIGHUP
// (the terminal went away) and SIGPIPE (whoever read the output stopped reading). The
// handler only notes the first one; the terminal window turns it into the cancel flag the
// operations test once per byte, so the run stops as Ctrl-C stops it, at an instruction
// boundary with the lines released and no temporary file left. A blocking call the signal
// interrupts (opening a pipe nobody reads) fails rather than waiting on. The previous
// handlers come back when the guard goes.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

    // A signal came since the guard was made.
    static bool requested();
    // The first signal that came, 0 when none did.
    static int signalNumber();
    // The shell's code for a run that signal stopped: 128 + its number (130 for Ctrl-C, and
    // for a run cancelled without a signal).
    static int exitCode();
};

// A run a signal stopped says so, except to a reader that has gone away; returns its exit code.
int sayInterrupted(QTextStream &err);
