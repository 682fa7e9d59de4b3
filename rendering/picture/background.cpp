// SPDX-License-Identifier: MIT
#include "rendering/picture/background.h"

#include "rendering/picture/conversionhere.h"
#include "rendering/picture/hugepageimage.h"
#include "rendering/picture/openpicture.h"

// Decodes a background in two steps: openPictureRows() opens the picture with the pixel format
// preferred for the card or the preview, then whole() decodes it. A failure to open is returned
// before `orientationTagged` is written, whereas a failure to decode comes after. inRgb888() is
// the separate, later conversion, for pictures that did not come back as RGB888.
InputResult<QImage> decodeBackground(QIODevice &picture, bool *orientationTagged,
                                     BackgroundPixels pixels)
{
    // What the program's own decoders make: what the card is, or what the preview is drawn from.
    const QImage::Format direct =
        pixels == BackgroundPixels::Rgb888 ? QImage::Format_RGB888 : QImage::Format_RGB32;
    InputResult<OpenedPicture> opened = openPictureRows(picture, direct);
    if (!opened)
        return opened.failure();
    InputResult<QImage> decoded = opened->whole();
    if (orientationTagged)
        *orientationTagged = opened->orientationTagged();
    return decoded;
}

InputResult<QImage> inRgb888(QImage picture)
{
    if (packAsRgb888(picture))
        return picture;
    if (picture.format() == QImage::Format_RGB888)
        return picture;
    // Only a picture that was neither packed in place nor RGB888 already pays for a second block
    // of pixels.
    picture = convertedHere(picture, QImage::Format_RGB888);
    if (picture.isNull())
        return CardProblem::OutOfMemory;
    return picture;
}
