#pragma once

#include "coverageblend.h"

#include <QImage>
#include <QRgb>

#include <cstddef>
#include <vector>

// Glyph coverage laid out before the picture it belongs to exists: every mask with its place, in
// drawing order, so that blending them later gives exactly what blending them at once would.
class InkRecording
{
public:
    // Keeps a copy of `mask`, to land at (left, top). False, keeping nothing, once the copies
    // would pass budgetBytes: a damaged font can have glyphs as large as the picture.
    bool add(qint64 left, qint64 top, const CoverageMask &mask);
    static constexpr std::size_t budgetBytes = std::size_t{16} << 20;

    // Blends every mask into `picture` in the order they were added.
    void blendInto(QImage &picture, QRgb color) const;

private:
    struct Placed
    {
        qint64 left;
        qint64 top;
        int width;
        int rows;
        std::size_t offset; // into coverage
    };
    std::vector<Placed> placed;
    std::vector<unsigned char> coverage;
};
