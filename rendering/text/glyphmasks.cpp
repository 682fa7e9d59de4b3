// SPDX-License-Identifier: MIT
#include "rendering/text/glyphmasks.h"

#include <cstring>
#include <new>

namespace {

// Some thousands of CJK glyphs at a card's text size.
constexpr std::size_t keptBytes = std::size_t(4) << 20;

} // namespace

// Nothing means the glyph must be drawn from the font; a mask with no rows means it is known to
// have no ink, and then `left` and `top` stay unset.
std::optional<CoverageMask> GlyphMasks::find(unsigned int glyph, qint64 originX, qint64 originY,
                                             const QSize &picture, qint64 &left, qint64 &top) const
{
    const auto found = kept.find(glyph);
    if (found == kept.end())
        return std::nullopt;
    const Kept &mask = found->second;
    if (mask.rows == 0)
        return CoverageMask{nullptr, 0, 0, 0};
    left = originX + mask.offsetX;
    top = originY + mask.offsetY;
    // A mask 12 wide at 88 just fits a picture 100 wide; at 89 it is refused, never clipped.
    if (left < 0 || top < 0 || left + mask.width > picture.width() ||
        top + mask.rows > picture.height())
        return std::nullopt;
    return CoverageMask{mask.coverage.data(), mask.width, mask.rows, mask.width};
}

void GlyphMasks::keep(unsigned int glyph, const CoverageMask &mask, qint64 offsetX, qint64 offsetY)
{
    const bool inked = mask.topRow && mask.width > 0 && mask.rows > 0;
    const std::size_t size = inked ? std::size_t(mask.width) * std::size_t(mask.rows) : 0;
    // Nothing is evicted or overwritten, so coverage pointers that find() gave stay valid as more
    // glyphs are kept.
    if (bytes + size > keptBytes || kept.count(glyph))
        return;
    try {
        Kept copy{offsetX, offsetY, inked ? mask.width : 0, inked ? mask.rows : 0, {}};
        copy.coverage.resize(size);
        // Copied by rows to drop padding and turn upward masks over: with width 5 and pitch 8, row
        // 2 goes from byte 16 to byte 10.
        for (int row = 0; row < copy.rows; ++row)
            std::memcpy(copy.coverage.data() + std::size_t(row) * std::size_t(copy.width),
                        mask.topRow + qint64(row) * mask.pitch, std::size_t(copy.width));
        kept.emplace(glyph, std::move(copy));
        // Counted only once stored, so a failed allocation leaves the total right.
        bytes += size;
    } catch (const std::bad_alloc &) {
        // Drawn again from the font instead.
    }
}
