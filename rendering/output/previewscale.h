// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>

// `card`, RGB888 or RGB32, stretched smoothly to fill `area` whatever its proportions, as RGB32;
// null for a null card or an empty area.
QImage scaledPreview(const QImage &card, const QSize &area);
