// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>

// Where pixels of a colour lie in a picture; alpha is left aside. `area` defaults to the whole
// picture and is clipped to it.

// The smallest rectangle holding every pixel of `area` that is `color`; null when none is.
QRect colorBounds(const QImage &image, QRgb color, const QRect &area = QRect());

// The smallest rectangle holding every pixel of `area` that is not `color`; null when all are.
QRect otherColorBounds(const QImage &image, QRgb color, const QRect &area = QRect());
