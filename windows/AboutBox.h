#pragma once

#include <QString>

// The About box's text: the program's title and version line, then two line breaks.
QString aboutText();
