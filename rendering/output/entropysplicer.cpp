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
    // MCUs are numbered row by row: with 10 to a row, MCU 23 is column 3 of row 2.
    const int mcuX = mcu % layout.mcuColumns;
    const int mcuY = mcu / layout.mcuColumns;
    for (std::size_t c = 0; c < layout.components.size(); ++c) {
        const ComponentShape &shape = layout.components[c];
        const HuffmanCodes &dc = scan.dc[std::size_t(scan.components[c].dcTable)];
        const HuffmanCodes &ac = scan.ac[std::size_t(scan.components[c].acTable)];
        for (int down = 0; down < shape.blocksDown; ++down) {
            // Place of the block in the component's whole grid: with 2 blocks down per MCU, MCU
            // row 3 and `down` 1 give block row 7.
            const int row = mcuY * shape.blocksDown + down;
            for (int across = 0; across < shape.blocksAcross; ++across) {
                const int column = mcuX * shape.blocksAcross + across;
                std::array<JCOEF, DCTSIZE2> dummy{};
                const JCOEF *block = dummy.data();
                if (row < shape.heightInBlocks && column < shape.widthInBlocks)
                    block = blockAt(c, row, column, down, across);
                else
                    dummy[0] = JCOEF(predictors[c]);
                // The predictor moves on to this block's DC. A dummy repeats that DC, so its
                // difference is zero.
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
    // A layout without columns is refused here because putMcu divides by their number.
    if (scan.components.size() != layout.components.size() || layout.mcuColumns <= 0)
        return false;
    for (std::size_t c = 0; c < layout.components.size(); ++c)
        if (scan.components[c].blocksAcross != layout.components[c].blocksAcross ||
            scan.components[c].blocksDown != layout.components[c].blocksDown)
            return false;
    return true;
}

} // namespace

// Codes the blocks with the file's own tables, noting bit positions and DCs on the way, then
// compares the result with the file byte for byte. Only a match proves that the noted positions
// hold for the file's data; the eight shifted copies are built after that.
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
        // Without stuffing, a bit's position depends only on the codes before it, so `starts` can
        // index `data` directly.
        EntropyWriter unstuffed(false);
        std::vector<int> predictors(components, 0);
        const auto blockAt = [&rows](std::size_t c, int row, int column, int, int) {
            return &rows[c][std::size_t(row)][column][0];
        };
        for (int mcu = 0; mcu < mcus; ++mcu) {
            entropy.starts.push_back(unstuffed.bitCount());
            if (!putMcu(unstuffed, entropy.scan, layout, mcu, blockAt, predictors))
                return std::nullopt;
            // MCU m's DC for component c ends up at m * components + c, which is where writeCard
            // looks it up.
            entropy.dcAfter.insert(entropy.dcAfter.end(), predictors.begin(), predictors.end());
        }
        // One entry more than there are MCUs, so MCU m always spans starts[m] to starts[m + 1].
        entropy.starts.push_back(unstuffed.bitCount());
        unstuffed.finishForCopies();
        entropy.data.assign(unstuffed.bytes().begin(), unstuffed.bytes().end());

        // Stuffed and padded, the data must be the file's own.
        EntropyWriter stuffed(true);
        stuffed.copy(entropy.data.data(), 0, entropy.starts.back());
        stuffed.padWithOnes();
        const int dataBytes = entropy.scan.dataEnd - entropy.scan.dataStart;
        // The sizes are compared first, so that the bytes are only walked when both sides have
        // `dataBytes` of them.
        if (stuffed.size() != std::size_t(dataBytes) ||
            !std::equal(stuffed.bytes().begin(), stuffed.bytes().begin() + dataBytes,
                        file.constData() + entropy.scan.dataStart,
                        [](unsigned char coded, char inFile) {
                            // Plain char may be signed, and 0xFF in the file would then compare as
                            // -1.
                            return coded == static_cast<unsigned char>(inFile);
                        }))
            return std::nullopt;
        entropy.header = file.left(entropy.scan.dataStart);
        // All phases are made now, so that writeCard only reads them and threads can share the
        // object without locking.
        for (int phase = 0; phase < 8; ++phase)
            entropy.shift(phase);
        return entropy;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

void BackgroundEntropy::shift(int phase)
{
    // Leading zero bits push the data along by `phase`. Stuffing depends on how the bits fall into
    // bytes, so each phase needs its own stuffed copy.
    EntropyWriter writer(true);
    writer.put(0, phase);
    writer.copy(data.data(), 0, starts.back());
    writer.finishForCopies();
    Shifted &copy = shifted[std::size_t(phase)];
    copy.stuffed.assign(writer.bytes().begin(), writer.bytes().end());
    std::size_t offset = 0;
    std::uint64_t byte = 0;
    // One pass does for all MCUs because `starts` ascends. `byte` counts bytes without stuffing,
    // `offset` the same place with it: a start at bit 21 with phase 5 lies in byte 3, at offset 4
    // if one of the three bytes before it is 0xFF.
    for (const std::uint64_t start : starts) {
        for (; byte < (start + std::uint64_t(phase)) / 8; ++byte)
            offset += copy.stuffed[offset] == 0xFF ? 2 : 1;
        copy.mcuBytes.push_back(std::uint32_t(offset));
    }
}

void BackgroundEntropy::copyMcus(EntropyWriter &writer, int from, int to) const
{
    const std::uint64_t first = starts[std::size_t(from)];
    const std::uint64_t end = starts[std::size_t(to)];
    const int writerPhase = int(writer.bitCount() % 8);
    // With the writer at bit 13 (phase 5) and `first` at 18 (18 % 8 = 2), this gives 3: bit 18
    // lies at 21 in the copy, also 5 bits into a byte. Adding 8 keeps the difference from going
    // negative.
    const int phase = (writerPhase - int(first % 8) + 8) % 8;
    const Shifted &copy = shifted[std::size_t(phase)];
    // Bit `first` of the data lies at first + phase in the copy, in step with the writer.
    const std::uint64_t head = std::uint64_t((8 - writerPhase) % 8);
    // Continuing that example, `head` is 3 and `firstWhole` 21, which is bit 24 of the copy. An
    // `end` of 200 gives an `endWhole` of 197, bit 200 of the copy, so 22 whole bytes lie between.
    const std::uint64_t firstWhole = first + head;
    const std::uint64_t endWhole = end - (end + std::uint64_t(phase)) % 8;
    // Short and empty runs go bit by bit. Adding on the right rather than subtracting matters, as
    // these are unsigned and `endWhole` may lie before `firstWhole`.
    if (endWhole < firstWhole + 64) {
        writer.copy(data.data(), first, end);
        return;
    }
    // The byte holding the first bit is already partly filled in the writer when `head` is not
    // zero, so the copy starts at the byte after it, past any stuffed zero.
    std::size_t fromByte = copy.mcuBytes[std::size_t(from)];
    if (head > 0)
        fromByte += copy.stuffed[fromByte] == 0xFF ? 2 : 1;
    const std::size_t toByte = copy.mcuBytes[std::size_t(to)];
    // The head fills up the writer's current byte, so the whole bytes can be appended on a byte
    // boundary. Their last argument counts them without stuffing.
    writer.copy(data.data(), first, firstWhole);
    writer.appendStuffed(copy.stuffed.data() + fromByte, toByte - fromByte,
                         (endWhole - firstWhole) / 8);
    writer.copy(data.data(), endWhole, end);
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
        // A DC is coded as its difference from the one before. If the background goes from 40 to
        // 42, its bits say +2; after a card's MCU ending at 50 they would decode to 52, so that
        // MCU must be coded anew as -8.
        const bool seamHolds = from == 0 || std::equal(predictors.begin(), predictors.end(),
                                                       dcAfter.begin() + std::ptrdiff_t(from - 1) *
                                                                             ptrdiff_t(components));
        if (!seamHolds) {
            if (!putMcu(writer, scan, layout, from, backgroundBlock, predictors))
                return false;
            ++from;
        }
        copyMcus(writer, from, to);
        // Copying bits leaves the predictors untouched, so they are set to what coding these MCUs
        // would have left. The next changed MCU is coded against them.
        std::copy_n(dcAfter.begin() + std::ptrdiff_t(to - 1) * ptrdiff_t(components), components,
                    predictors.begin());
        return true;
    };
    // First MCU not yet written. With 3 and 4 changed out of 10, MCUs 0 to 2 are copied, 3 and 4
    // coded, 5 coded again if its differences no longer hold, and the rest copied.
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
    // The scan must end on a whole byte before the end-of-image marker FF D9 can follow.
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
