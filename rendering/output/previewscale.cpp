// SPDX-License-Identifier: MIT
#include "rendering/output/previewscale.h"

QSize fittedPreviewSize(const QSize &card, const QSize &area)
{
    if (card.isEmpty() || area.isEmpty())
        return {};
    return card.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage scaledPreview(const QImage &card, const QSize &area)
{
    const QSize size = fittedPreviewSize(card.size(), area);
    if (card.isNull() || size.isEmpty())
        return {};
    // Scaling converts anything but 32-bit pixels to RGB32 first; saying so keeps that visible.
    const QImage rgb32 =
        card.format() == QImage::Format_RGB32 ? card : card.convertToFormat(QImage::Format_RGB32);
    return rgb32.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
