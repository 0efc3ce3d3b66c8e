#pragma once

#include "session/ChipSession.h"

#include <QString>
#include <functional>

// Parses, then runs the body, which opens the port, with a signal guard around it. Errors
// thrown by the body (a file that cannot be read or written) end it with exit 1 and their
// own text. `check` adds the verb's own usage errors.
int runOnChip(const VerbCall &call, unsigned optionSet,
              const std::function<int(const Invocation &, ChipSession &)> &body,
              const std::function<QString(const Invocation &)> &check = {});
