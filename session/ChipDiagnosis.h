#pragma once

class Link;
class QTextStream;
class TerminalWindow;
struct KnownChip;
struct Part;
struct Plan;
struct ProbeResult;

// The part -p names for a chip known by its signature.
const Part *partOf(const KnownChip &chip);

// -v: every byte each look of the probe sent and read, with the half-clock.
void sayLooks(const ProbeResult &probe, QTextStream &err);

// After "Erro de comunicação" from a probe that found no chip: whether it answered only now
// and then, what a family's answer with an unknown signature means, which faults the bytes
// read fit (each with its next step) and the bytes themselves.
void explainNoChip(const ProbeResult &probe, QTextStream &err);

// A verb's connection check has failed: looks for the chip on the session's link and says
// what it found (another chip than -p names, one that answers only now and then) or why none
// answers. Returns the chip found when it is another than -p names.
const KnownChip *explainNoAnswer(Link &link, TerminalWindow &window, const Plan &plan,
                                 QTextStream &err);
