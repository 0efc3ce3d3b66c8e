#pragma once

#include <QString>

class QTextStream;
struct KnownChip;
struct Part;
struct Plan;
struct ProbeResult;
struct VerbCall;
struct ZirEnvironment;
class QStringList;
class ChipSession;

// The part -p names for a chip known by its signature.
const Part *partOf(const KnownChip &chip);

// -v: every byte each look of the probe sent and read, with the half-clock.
void sayLooks(const ProbeResult &probe, QTextStream &err);

// After "Erro de comunicação" from a probe that found no chip: whether it answered only now
// and then, what a family's answer with an unknown signature means, which faults the bytes
// read fit (each with its next step) and the bytes themselves.
void explainNoChip(const ProbeResult &probe, QTextStream &err);

// zir test without -p: the chip on the port, named with its signature and the -p to use;
// or why none answered. Returns the exit code.
int findChipForTest(ChipSession &session, bool verbose, QTextStream &out, QTextStream &err);

// -p auto: finds the chip on the plan's port before anything else, says which, and sets the
// plan's part. Returns 0, or the exit code with the cause said (2 when what the call asks
// does not fit the chip found).
int findPart(const VerbCall &call, Plan &plan);

// -p auto in a production run: the chip on every port, found at once before the first round.
// They must all be the same part, which later chips must match too. Returns 0 with the plan's
// part set, else the exit code with each port's finding said.
int findPartOnPorts(const QString &label, const QStringList &ports, Plan &plan,
                    const ZirEnvironment &environment, QTextStream &err);

// A verb's connection check has failed: looks for the chip and says what it found (another
// chip than -p names, one that answers only now and then) or why none answers.
void explainNoAnswer(ChipSession &session, const Plan &plan, QTextStream &err);
