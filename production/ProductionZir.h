#pragma once

#include <QStringList>

class QTextStream;
struct ZirEnvironment;

// Whether a call asks for a production run: several ports, rounds, serial numbers, a log,
// JSON progress or a watched file.
bool wantsProduction(const QStringList &arguments, const ZirEnvironment &environment);

// zir's production run: the operation list (or a program, compare, erase or test verb turned
// into one) on every port at once, round after round.
int productionCall(const QStringList &arguments, QTextStream &out, QTextStream &err,
                   const ZirEnvironment &environment);
