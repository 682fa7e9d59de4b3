/*
 * Stores glyph masks back to back in one byte array, each with its place and offset, and later
 * replays them through blendCoverage.
 */
#include "inkrecording.h"

#include <algorithm>

bool InkRecording::add(qint64 left, qint64 top, const CoverageMask &mask)
{
    const std::size_t bytes = std::size_t(mask.width) * std::size_t(mask.rows);
    // The stored bytes never exceed the budget, so this subtraction cannot wrap around.
    if (bytes > budgetBytes - coverage.size())
        return false;
    const std::size_t offset = coverage.size();
    coverage.resize(offset + bytes);
    for (int row = 0; row < mask.rows; ++row) {
        // Copying from the top row down drops padding and negative pitches, so blendInto can use
        // the width as pitch.
        const unsigned char *source = mask.topRow + qint64(row) * mask.pitch;
        std::copy(source, source + mask.width,
                  coverage.begin() + std::ptrdiff_t(offset + std::size_t(row) * mask.width));
    }
    placed.push_back({left, top, mask.width, mask.rows, offset});
    return true;
}

void InkRecording::blendInto(QImage &picture, QRgb color) const
{
    for (const Placed &mask : placed) {
        blendCoverage(picture, mask.left, mask.top,
                      {coverage.data() + mask.offset, mask.width, mask.rows, mask.width}, color);
    }
}
