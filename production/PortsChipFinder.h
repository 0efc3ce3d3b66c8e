#pragma once

class QString;
class QStringList;
class QTextStream;
struct Plan;
struct ZirEnvironment;

// -p auto in a production run: the chip on every port, found at once before the first round.
// They must all be the same part, which later chips must match too. Returns 0 with the plan's
// part set, else the exit code with each port's finding said.
int findPartOnPorts(const QString &label, const QStringList &ports, Plan &plan,
                    const ZirEnvironment &environment, QTextStream &err);
