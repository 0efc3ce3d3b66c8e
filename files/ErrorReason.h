#pragma once

#include <QString>

// Why a file could not be used, in Portuguese, for an errno value. The C library speaks
// English without a Portuguese locale, which few systems have installed: the common causes
// come from a table of our own, any other from the system's text.
QString errorReason(int error);
