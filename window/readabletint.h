// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

// The contrast text needs on its background to stay readable (WCAG 2, level AA).
constexpr qreal readableContrast = 4.5;

// The WCAG 2 contrast ratio of two opaque colours: 1 for the same colour, 21 for black on white.
qreal contrastRatio(const QColor &first, const QColor &second);

// `color` moved toward `hue` by `share` (0 to 1), or by less where that would leave `other` on it
// short of readableContrast; `color` itself when even the least move would.
QColor readableTint(const QColor &color, const QColor &hue, qreal share, const QColor &other);
