#pragma once

#include <QString>

// "Label|*.ext|Label|*.ext" as the operations write it, to Qt's "Label (*.ext);;Label (*.ext)".
QString qtNameFilters(const QString &filter);
