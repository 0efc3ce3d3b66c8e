#include "DesignScale.h"

#include <QWidget>
#include <cmath>

qreal designScale(const QWidget *widget)
{
    // Eighths absorb the rounding Qt applies to the logical DPI under a scale factor.
    const qreal ratio = std::round(widget->logicalDpiY() / 96.0 * 8.0) / 8.0;
    return std::max<qreal>(1.0, ratio);
}

int scaled(int designPixels, const QWidget *widget)
{
    return int(std::lround(designPixels * designScale(widget)));
}
