// SPDX-License-Identifier: MIT
#include "rendering/output/previewstream.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

// 72 dpi.
constexpr int streamDotsPerMeter = 2835;

} // namespace

QByteArray encodePreviewStream(QImage card)
{
    if (card.isNull())
        return {};
    // Qt's BMP writer writes 32-bit pixels as 24-bit rows; an indexed or grey picture it would
    // write with a palette, and any other format it converts to these first.
    if (card.format() != QImage::Format_RGB32)
        card.convertTo(QImage::Format_RGB32);
    // Setting it copies a picture shared with the caller.
    if (card.dotsPerMeterX() != streamDotsPerMeter || card.dotsPerMeterY() != streamDotsPerMeter) {
        card.setDotsPerMeterX(streamDotsPerMeter);
        card.setDotsPerMeterY(streamDotsPerMeter);
    }
    QByteArray stream;
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    // Named, so that no image plugin is loaded to find the writer.
    QImageWriter writer(&buffer, "bmp");
    if (card.isNull() || !writer.write(card))
        return {};
    return stream;
}
