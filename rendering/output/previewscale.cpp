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
    // One destination row's source rows blended, channel by channel, still in 4096ths.
    std::vector<std::uint32_t> blended(std::size_t(card.width()) * 3);
    for (int y = 0; y < area.height(); ++y) {
        std::fill(blended.begin(), blended.end(), 0);
        const Taps &rows = down[std::size_t(y)];
        for (std::size_t k = 0; k < rows.weights.size(); ++k) {
            const auto *source =
                reinterpret_cast<const QRgb *>(card.constScanLine(rows.first + int(k)));
            const std::uint32_t weight = std::uint32_t(rows.weights[k]);
            for (int x = 0; x < card.width(); ++x) {
                std::uint32_t *channels = &blended[std::size_t(x) * 3];
                channels[0] += weight * std::uint32_t(qRed(source[x]));
                channels[1] += weight * std::uint32_t(qGreen(source[x]));
                channels[2] += weight * std::uint32_t(qBlue(source[x]));
            }
        }
        auto *target = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const Taps &columns = across[std::size_t(x)];
            std::uint64_t sums[3] = {};
            for (std::size_t k = 0; k < columns.weights.size(); ++k) {
                const std::uint32_t *channels = &blended[std::size_t(columns.first + int(k)) * 3];
                for (int c = 0; c < 3; ++c)
                    sums[c] += std::uint64_t(columns.weights[k]) * channels[c];
            }
            constexpr std::uint64_t whole = std::uint64_t(wholeWeight) * wholeWeight;
            target[x] = qRgb(int((sums[0] + whole / 2) / whole), int((sums[1] + whole / 2) / whole),
                             int((sums[2] + whole / 2) / whole));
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
