// SPDX-License-Identifier: MIT
#include "rendering/output/entropysplicer.h"

#include <array>
#include <new>

namespace {

// Codes MCU `mcu`, whose blocks within the card `blockAt(component, row, column, down, across)`
// gives, after `predictors`. A block past the card's right or bottom edge is a dummy, as the
// library codes it: no AC coefficients and the DC of the block before it.
template <typename BlockAt>
bool putMcu(EntropyWriter &writer, const JpegScan &scan, const BlockLayout &layout, int mcu,
            BlockAt blockAt, std::vector<int> &predictors)
{
    const int mcuX = mcu % layout.mcuColumns;
    const int mcuY = mcu / layout.mcuColumns;
    for (std::size_t c = 0; c < layout.components.size(); ++c) {
        const ComponentShape &shape = layout.components[c];
        const HuffmanCodes &dc = scan.dc[std::size_t(scan.components[c].dcTable)];
        const HuffmanCodes &ac = scan.ac[std::size_t(scan.components[c].acTable)];
        for (int down = 0; down < shape.blocksDown; ++down) {
            const int row = mcuY * shape.blocksDown + down;
            for (int across = 0; across < shape.blocksAcross; ++across) {
                const int column = mcuX * shape.blocksAcross + across;
                std::array<JCOEF, DCTSIZE2> dummy{};
                const JCOEF *block = dummy.data();
                if (row < shape.heightInBlocks && column < shape.widthInBlocks)
                    block = blockAt(c, row, column, down, across);
                else
                    dummy[0] = JCOEF(predictors[c]);
                if (!writer.putBlock(block, predictors[c], dc, ac))
                    return false;
            }
        }
    }
    return true;
}

// Whether the frame's components are those the blocks were read in.
bool sameComponents(const JpegScan &scan, const BlockLayout &layout)
{
    if (scan.components.size() != layout.components.size() || layout.mcuColumns <= 0)
        return false;
    for (std::size_t c = 0; c < layout.components.size(); ++c)
        if (scan.components[c].blocksAcross != layout.components[c].blocksAcross ||
            scan.components[c].blocksDown != layout.components[c].blocksDown)
            return false;
    return true;
}

} // namespace

std::optional<BackgroundEntropy>
BackgroundEntropy::read(const QByteArray &file, const BlockLayout &layout, const BlockRows &rows)
{
    try {
        std::optional<JpegScan> scan = readJpegScan(file);
        if (!scan || !sameComponents(*scan, layout))
            return std::nullopt;
        BackgroundEntropy entropy;
        entropy.scan = std::move(*scan);
        const std::size_t components = layout.components.size();
        const int mcus = layout.mcuColumns * layout.mcuRows;
        EntropyWriter unstuffed(false);
        std::vector<int> predictors(components, 0);
        const auto blockAt = [&rows](std::size_t c, int row, int column, int, int) {
            return &rows[c][std::size_t(row)][column][0];
        };
        for (int mcu = 0; mcu < mcus; ++mcu) {
            entropy.starts.push_back(unstuffed.bitCount());
            if (!putMcu(unstuffed, entropy.scan, layout, mcu, blockAt, predictors))
                return std::nullopt;
            entropy.dcAfter.insert(entropy.dcAfter.end(), predictors.begin(), predictors.end());
        }
        entropy.starts.push_back(unstuffed.bitCount());
        unstuffed.finishForCopies();
        entropy.data.assign(unstuffed.bytes().begin(), unstuffed.bytes().end());

        // Stuffed and padded, the data must be the file's own.
        EntropyWriter stuffed(true);
        stuffed.copy(entropy.data.data(), 0, entropy.starts.back());
        stuffed.padWithOnes();
        const int dataBytes = entropy.scan.dataEnd - entropy.scan.dataStart;
        if (stuffed.size() != std::size_t(dataBytes) ||
            !std::equal(stuffed.bytes().begin(), stuffed.bytes().begin() + dataBytes,
                        file.constData() + entropy.scan.dataStart,
                        [](unsigned char coded, char inFile) {
                            return coded == static_cast<unsigned char>(inFile);
                        }))
            return std::nullopt;
        entropy.header = file.left(entropy.scan.dataStart);
        return entropy;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

bool BackgroundEntropy::writeCard(const std::vector<int> &changed, const ChangedBlock &changedBlock,
                                  const BlockLayout &layout, const BlockRows &background,
                                  EntropyWriter &writer, QIODevice &out, QString &error) const
{
    const std::size_t components = layout.components.size();
    const int mcus = int(starts.size()) - 1;
    writer.clear();
    std::vector<int> predictors(components, 0);
    const auto backgroundBlock = [&background](std::size_t c, int row, int column, int, int) {
        return &background[c][std::size_t(row)][column][0];
    };
    // Copies the background's MCUs from `from` to `to`. The first is coded again when the MCU
    // before it changed its DCs; after it the background's differences hold again.
    const auto copyBackground = [&](int from, int to) {
        if (from == to)
            return true;
        const bool seamHolds = from == 0 || std::equal(predictors.begin(), predictors.end(),
                                                       dcAfter.begin() + std::ptrdiff_t(from - 1) *
                                                                             ptrdiff_t(components));
        if (!seamHolds) {
            if (!putMcu(writer, scan, layout, from, backgroundBlock, predictors))
                return false;
            ++from;
        }
        writer.copy(data.data(), starts[std::size_t(from)], starts[std::size_t(to)]);
        std::copy_n(dcAfter.begin() + std::ptrdiff_t(to - 1) * ptrdiff_t(components), components,
                    predictors.begin());
        return true;
    };
    int next = 0;
    for (std::size_t index = 0; index < changed.size(); ++index) {
        const int mcu = changed[index];
        const auto changedAt = [&](std::size_t c, int, int, int down, int across) {
            return changedBlock(index, c, down, across);
        };
        if (!copyBackground(next, mcu) || !putMcu(writer, scan, layout, mcu, changedAt, predictors))
            return false;
        next = mcu + 1;
    }
    if (!copyBackground(next, mcus))
        return false;
    writer.padWithOnes();

    static const char end[] = {char(0xFF), char(0xD9)};
    if (out.write(header) != header.size() ||
        out.write(reinterpret_cast<const char *>(writer.bytes().data()), qint64(writer.size())) !=
            qint64(writer.size()) ||
        out.write(end, sizeof end) != qint64(sizeof end)) {
        error = out.errorString();
        return false;
    }
    return true;
}
