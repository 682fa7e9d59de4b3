// SPDX-License-Identifier: MIT
#include "rendering/output/previewscale.h"

#include "rendering/support/conversionhere.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Weights of one destination pixel, in 1/4096ths that add up to exactly 4096, so that a plain
// colour stays that colour.
constexpr int wholeWeight = 1 << 12;

// Where each channel's byte sits in an RGB32 pixel in memory, which is one 32-bit word.
constexpr bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
constexpr int redAt = littleEndian ? 2 : 1;
constexpr int greenAt = littleEndian ? 1 : 2;
constexpr int blueAt = littleEndian ? 0 : 3;

struct Taps
{
    int first = 0;
    std::vector<int> weights;
};

// Along one axis of `from` pixels shown as `to`: each destination pixel is the average of the
// source pixels it covers when shrinking, and between its two nearest when enlarging.
std::vector<Taps> tapsAlong(int from, int to)
{
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        Taps &tap = taps[std::size_t(i)];
        std::vector<double> shares;
        if (step > 1) {
            const double start = i * step;
            const double end = std::min<double>(from, start + step);
            tap.first = int(std::floor(start));
            for (int source = tap.first; source < end; ++source)
                shares.push_back(std::min<double>(end, source + 1) -
                                 std::max<double>(start, source));
        } else {
            const double centre = std::clamp((i + 0.5) * step - 0.5, 0.0, double(from - 1));
            tap.first = std::min(int(centre), std::max(from - 2, 0));
            const double beyond = centre - tap.first;
            shares = {1 - beyond};
            if (tap.first + 1 < from)
                shares.push_back(beyond);
        }
        double total = 0;
        for (const double share : shares)
            total += share;
        int given = 0;
        for (const double share : shares) {
            tap.weights.push_back(int(std::lround(share / total * wholeWeight)));
            given += tap.weights.back();
        }
        tap.weights.back() += wholeWeight - given;
    }
    return taps;
}

// `card`, RGB32, scaled on the calling thread: Qt's smooth scaling shares its rows out over its
// global thread pool and waits for every part, for ever when a pool thread cannot start.
QImage scaledHere(const QImage &card, const QSize &area)
{
    QImage scaled(area, QImage::Format_RGB32);
    if (scaled.isNull())
        return {};
    const std::vector<Taps> across = tapsAlong(card.width(), area.width());
    const std::vector<Taps> down = tapsAlong(card.height(), area.height());
    // One destination row's source rows blended, byte by byte of their 32-bit pixels (which keeps
    // the loop plain enough to vectorise), still in 4096ths.
    const std::size_t rowBytes = std::size_t(card.width()) * 4;
    std::vector<std::uint32_t> blended(rowBytes);
    for (int y = 0; y < area.height(); ++y) {
        std::fill(blended.begin(), blended.end(), 0);
        const Taps &rows = down[std::size_t(y)];
        for (std::size_t k = 0; k < rows.weights.size(); ++k) {
            const uchar *source = card.constScanLine(rows.first + int(k));
            const std::uint32_t weight = std::uint32_t(rows.weights[k]);
            for (std::size_t i = 0; i < rowBytes; ++i)
                blended[i] += weight * source[i];
        }
        auto *target = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const Taps &columns = across[std::size_t(x)];
            std::uint64_t sums[4] = {};
            for (std::size_t k = 0; k < columns.weights.size(); ++k) {
                const std::uint32_t *bytes = &blended[std::size_t(columns.first + int(k)) * 4];
                for (int c = 0; c < 4; ++c)
                    sums[c] += std::uint64_t(columns.weights[k]) * bytes[c];
            }
            constexpr std::uint64_t whole = std::uint64_t(wholeWeight) * wholeWeight;
            const auto channel = [&sums](int at) { return int((sums[at] + whole / 2) / whole); };
            target[x] = qRgb(channel(redAt), channel(greenAt), channel(blueAt));
        }
    }
    return scaled;
}

} // namespace

QImage scaledPreview(const QImage &card, const QSize &area)
{
    if (card.isNull() || area.isEmpty())
        return {};
    const QImage rgb32 =
        card.format() == QImage::Format_RGB32 ? card : convertedHere(card, QImage::Format_RGB32);
    if (rgb32.isNull())
        return {};
    return scaledHere(rgb32, area);
}
