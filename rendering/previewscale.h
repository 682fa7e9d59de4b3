#pragma once

#include <QImage>
#include <QSize>

// What a QLabel with scaled contents paints for a card decoded from its full preview stream, made
// the way the label makes it: the card as RGB32, scaled smoothly to exactly `size` without
// keeping its aspect ratio. `card` is RGB888 or RGB32; null for an empty size.
QImage scaledPreview(const QImage &card, const QSize &size);
