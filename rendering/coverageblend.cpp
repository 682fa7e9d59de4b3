/*
 * Paints one colour into a picture through a coverage mask. The mask rectangle is first cut to the
 * picture, then each remaining pixel's three channels are mixed by its coverage, at byte offsets
 * chosen from the picture's format.
 */
#include "coverageblend.h"

#include <QSysInfo>

#include <algorithm>

namespace {

unsigned char blendChannel(unsigned char under, int over, int coverage)
{
    // Adding 127 rounds to nearest: 200 under 100 at coverage 128 gives 38327 / 255 = 150, where
    // plain truncation would give 149.
    return static_cast<unsigned char>((under * (255 - coverage) + over * coverage + 127) / 255);
}

// Where red, green and blue lie within one pixel's bytes.
struct PixelLayout
{
    int bytesPerPixel;
    int red;
    int green;
    int blue;
};

PixelLayout layoutOf(QImage::Format format)
{
    if (format == QImage::Format_RGB888)
        return {3, 0, 1, 2};
    // 0xffRRGGBB in native byte order.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        return {4, 2, 1, 0};
    // On big-endian machines the unused 0xff byte comes first, so the colours start at 1.
    return {4, 1, 2, 3};
}

} // namespace

void blendCoverage(QImage &picture, qint64 left, qint64 top, const CoverageMask &mask, QRgb color)
{
    Q_ASSERT(picture.format() == QImage::Format_RGB888 || picture.format() == QImage::Format_RGB32);
    // Bounds are in mask coordinates: a mask 10 wide at left -3 starts at column 3. An empty or
    // wholly outside mask leaves no range.
    const qint64 firstRow = std::max<qint64>(0, -top);
    const qint64 lastRow = std::min<qint64>(mask.rows, picture.height() - top);
    const qint64 firstColumn = std::max<qint64>(0, -left);
    const qint64 lastColumn = std::min<qint64>(mask.width, picture.width() - left);
    if (firstRow >= lastRow || firstColumn >= lastColumn)
        return;

    const PixelLayout layout = layoutOf(picture.format());
    const int red = qRed(color);
    const int green = qGreen(color);
    const int blue = qBlue(color);
    for (qint64 row = firstRow; row < lastRow; ++row) {
        const unsigned char *coverage = mask.topRow + row * mask.pitch;
        // Fetched per row because scan lines may be padded.
        unsigned char *pixel = picture.scanLine(static_cast<int>(top + row)) +
                               (left + firstColumn) * layout.bytesPerPixel;
        for (qint64 column = firstColumn; column < lastColumn;
             ++column, pixel += layout.bytesPerPixel) {
            const int amount = coverage[column];
            if (amount == 0)
                continue;
            pixel[layout.red] = blendChannel(pixel[layout.red], red, amount);
            pixel[layout.green] = blendChannel(pixel[layout.green], green, amount);
            pixel[layout.blue] = blendChannel(pixel[layout.blue], blue, amount);
        }
    }
}
