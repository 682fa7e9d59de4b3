#include "coverageblend.h"

#include <algorithm>

namespace {

unsigned char blendChannel(unsigned char under, int over, int coverage)
{
    return static_cast<unsigned char>((under * (255 - coverage) + over * coverage + 127) / 255);
}

} // namespace

void blendCoverage(QImage &picture, qint64 left, qint64 top, const CoverageMask &mask, QRgb color)
{
    Q_ASSERT(picture.format() == QImage::Format_RGB888);
    const qint64 firstRow = std::max<qint64>(0, -top);
    const qint64 lastRow = std::min<qint64>(mask.rows, picture.height() - top);
    const qint64 firstColumn = std::max<qint64>(0, -left);
    const qint64 lastColumn = std::min<qint64>(mask.width, picture.width() - left);
    if (firstRow >= lastRow || firstColumn >= lastColumn)
        return;

    const int red = qRed(color);
    const int green = qGreen(color);
    const int blue = qBlue(color);
    for (qint64 row = firstRow; row < lastRow; ++row) {
        const unsigned char *coverage = mask.topRow + row * mask.pitch;
        unsigned char *pixel = picture.scanLine(static_cast<int>(top + row)) + (left + firstColumn) * 3;
        for (qint64 column = firstColumn; column < lastColumn; ++column, pixel += 3) {
            const int amount = coverage[column];
            if (amount == 0)
                continue;
            pixel[0] = blendChannel(pixel[0], red, amount);
            pixel[1] = blendChannel(pixel[1], green, amount);
            pixel[2] = blendChannel(pixel[2], blue, amount);
        }
    }
}
