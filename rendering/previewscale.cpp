#include "previewscale.h"

QImage scaledPreview(const QImage &card, const QSize &size)
{
    if (card.isNull() || size.isEmpty())
        return {};
    // A 24-bit BMP decodes to RGB32, and a pixmap of it hands the label RGB32 back to scale.
    const QImage rgb32 =
        card.format() == QImage::Format_RGB32 ? card : card.convertToFormat(QImage::Format_RGB32);
    return rgb32.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
