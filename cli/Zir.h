#pragma once

#include "session/ZirEnvironment.h"

#include <QString>
#include <QStringList>

class QTextStream;

// zir, the headless tool: arguments are the command line without the program name.
// Returns the process exit code: 0 success, 1 the command failed, 2 a usage error, 3 the
// chip's contents are wrong, 128 + the number of the signal that interrupted it (130 for Ctrl-C).
int runZir(const QStringList &arguments, QTextStream &out, QTextStream &err,
           const ZirEnvironment &environment = {});
