// SPDX-License-Identifier: MIT
#include "window/readabletint.h"

#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB encoding of a channel from 0 to 1, since luminance is a weighted sum of linear
// light.
qreal linearChannel(qreal srgb)
{
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

qreal relativeLuminance(const QColor &color)
{
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
           0.0722 * linearChannel(color.blueF());
}

// Rounded, not cut off: from 0 toward 255 by 0.25 is 63.75, which gives 64.
int mixedChannel(int from, int to, qreal share)
{
    return int(std::lround(from + (to - from) * share));
}

QColor mixed(const QColor &from, const QColor &to, qreal share)
{
    return QColor(mixedChannel(from.red(), to.red(), share),
                  mixedChannel(from.green(), to.green(), share),
                  mixedChannel(from.blue(), to.blue(), share));
}

} // namespace

qreal contrastRatio(const QColor &first, const QColor &second)
{
    const qreal a = relativeLuminance(first);
    const qreal b = relativeLuminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableTint(const QColor &color, const QColor &hue, qreal share, const QColor &other)
{
    // In steps of a hundredth: finer ones change no channel by a visible amount.
    for (int percent = int(std::lround(share * 100)); percent > 0; --percent) {
        // Counting down makes the first tint that passes the strongest one: a share of 0.25 tries
        // 25 hundredths, then 24, down to 1.
        const QColor tint = mixed(color, hue, percent / 100.0);
        if (contrastRatio(tint, other) >= readableContrast)
            return tint;
    }
    return color;
}
