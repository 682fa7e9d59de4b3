// SPDX-License-Identifier: MIT
#include "rendering/output/previewscale.h"

QImage scaledPreview(const QImage &card, const QSize &area)
{
    if (card.isNull() || area.isEmpty())
        return {};
    // Scaling converts anything but 32-bit pixels to RGB32 first; saying so keeps that visible.
    const QImage rgb32 =
        card.format() == QImage::Format_RGB32 ? card : card.convertToFormat(QImage::Format_RGB32);
    return rgb32.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
