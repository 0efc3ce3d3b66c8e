#pragma once

#include <QIcon>

// The small pictures on the buttons, drawn in code on one 16-unit grid with one stroke
// width and one palette, so that they read as a set at any scale.
enum class Glyph { Write, Read, Compare, Cancel, Erase, Connect, Exit, Help };

QIcon glyphIcon(Glyph glyph);
QIcon applicationIcon();
