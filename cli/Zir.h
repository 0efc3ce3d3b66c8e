#pragma once

#include <QStringList>

class QTextStream;

// zir, the headless tool: arguments are the command line without the program name.
// Returns the process exit code: 0 on success, 1 when the command failed, 2 on a usage error.
int runZir(const QStringList &arguments, QTextStream &out, QTextStream &err);
