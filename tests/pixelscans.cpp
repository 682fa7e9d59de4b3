// SPDX-License-Identifier: MIT
#include "tests/pixelscans.h"

namespace {

// Grows a rectangle pixel by pixel around those that `wanted` accepts; it stays null when none is.
// Alpha is masked off here and in both callers' colours, so the two sides compare equal whatever
// their alpha.
template <typename Wanted> QRect boundsWhere(const QImage &image, const QRect &area, Wanted wanted)
{
    QRect bounds;
    // An area wholly outside the picture clips to an empty rectangle, and neither loop runs.
    const QRect clipped = area.isNull() ? image.rect() : area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (wanted(image.pixel(x, y) & RGB_MASK))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

QRect colorBounds(const QImage &image, QRgb color, const QRect &area)
{
    return boundsWhere(image, area, [color](QRgb pixel) { return pixel == (color & RGB_MASK); });
}

QRect otherColorBounds(const QImage &image, QRgb color, const QRect &area)
{
    return boundsWhere(image, area, [color](QRgb pixel) { return pixel != (color & RGB_MASK); });
}
