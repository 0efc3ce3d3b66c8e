#pragma once

#include "ops/PartTable.h"

#include <QString>

struct ChipRow;

// nullptr when no part has that name.
const Part *partByName(const QString &name);
const ChipRow &chipRowOf(const Part &part);
// Every name of every part, in table order, and "auto": for the help and the shell completion.
QString partNamesText();
