#pragma once

#include <QString>

// The executable's file name up to its first dot, every letter after the first in lower
// case: "/opt/zir/PELKO.EXE" gives "Pelko".
QString applicationTitleFor(const QString &executablePath);
