#pragma once

#include <QtGlobal>

class QWidget;

// The windows are designed at 96 DPI. A desktop whose fonts are set larger (a forced font DPI)
// gets the designed sizes grown in the same proportion; never shrunk below the design.
qreal designScale(const QWidget *widget);
int scaled(int designPixels, const QWidget *widget);
