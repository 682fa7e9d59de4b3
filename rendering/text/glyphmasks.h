// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

// An 8-bit antialiased coverage mask: 0 leaves a pixel alone, 255 paints it fully.
struct CoverageMask
{
    const unsigned char *topRow;
    int width;
    int rows;
    int pitch; // bytes from one row to the next; negative when rows run upward in memory
};

// The masks of the glyphs a font has drawn whole, kept while the font lives, so that a glyph
// drawn again is neither loaded nor rasterised again. Its masks take at most a few megabytes.
class GlyphMasks
{
public:
    // The mask of `glyph` with the glyph's origin at (originX, originY), with its top-left corner
    // in `left` and `top`, when it is kept and lies whole on a picture of `picture`'s size.
    std::optional<CoverageMask> find(unsigned int glyph, qint64 originX, qint64 originY,
                                     const QSize &picture, qint64 &left, qint64 &top) const;

    // Keeps a copy of `mask`, the whole of `glyph`, whose top-left corner lies (offsetX, offsetY)
    // from the glyph's origin; a mask with no rows stands for a glyph with no ink.
    void keep(unsigned int glyph, const CoverageMask &mask, qint64 offsetX, qint64 offsetY);

private:
    struct Kept
    {
        qint64 offsetX;
        qint64 offsetY;
        int width;
        int rows;
        std::vector<unsigned char> coverage; // rows of `width` bytes, top first
    };
    std::unordered_map<unsigned int, Kept> kept;
    std::size_t bytes = 0;
};
