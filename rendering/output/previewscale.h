// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>

// The size a card of `card` pixels is shown at inside `area`: as large as fits with its
// proportions kept, and at least one pixel each way.
QSize fittedPreviewSize(const QSize &card, const QSize &area);

// `card`, RGB888 or RGB32, scaled smoothly to fittedPreviewSize(card.size(), area), as RGB32;
// null for a null card or an empty area.
QImage scaledPreview(const QImage &card, const QSize &area);
