#pragma once

class ChipSession;
class QTextStream;
struct Plan;
struct VerbCall;

// zir test without -p: the chip on the port, named with its signature and the -p to use;
// or why none answered. Returns the exit code.
int findChipForTest(ChipSession &session, bool verbose, QTextStream &out, QTextStream &err);

// -p auto: finds the chip on the plan's port before anything else, says which, and sets the
// plan's part. Returns 0, or the exit code with the cause said (2 when what the call asks
// does not fit the chip found).
int findPart(const VerbCall &call, Plan &plan);
