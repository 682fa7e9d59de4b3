// SPDX-License-Identifier: MIT
#pragma once

// Baseline JPEG entropy coding as libjpeg does it, for cards that copy most of their coded data
// from their background's file and code only the blocks they change.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <jpeglib.h>

// One Huffman table's code and its length in bits for each symbol; a length of 0 for a symbol
// the table cannot code.
struct HuffmanCodes
{
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> length{};
};

// What the entropy-coded data of a baseline JPEG file with one interleaved scan depends on, and
// where that data lies in the file.
struct JpegScan
{
    struct Component
    {
        int blocksAcross; // sampling factors: blocks of this component in one MCU
        int blocksDown;
        int dcTable; // into `dc` and `ac`
        int acTable;
    };
    std::vector<Component> components; // in the order of the frame and of the scan
    std::array<HuffmanCodes, 4> dc;
    std::array<HuffmanCodes, 4> ac;
    int dataStart = 0; // the first byte after the scan's header
    int dataEnd = 0;   // the end-of-image marker, the file's last two bytes
};

// The scan of `file` when it is a baseline, 8-bit JPEG file whose one scan holds every component,
// with no restart markers and nothing after its end; nothing for any other file.
std::optional<JpegScan> readJpegScan(const QByteArray &file);

// Bits written from the most significant down, into bytes; with `stuffed`, every 0xFF byte is
// followed by 0x00, as in a file's entropy-coded data.
class EntropyWriter
{
public:
    explicit EntropyWriter(bool stuffed) : stuffed(stuffed) {}

    void clear();

    // Appends the `count` low bits of `bits`, count from 0 to 32.
    void put(std::uint32_t bits, int count)
    {
        pending = (pending << count) | bits;
        pendingBits += count;
        if (pendingBits >= 32) {
            pendingBits -= 32;
            emitWord(std::uint32_t(pending >> pendingBits));
        }
    }

    // Appends bits `from` to `to` (counted from the most significant bit of the first byte) of
    // `source`, which can be read 8 bytes past the byte that holds bit `to`.
    void copy(const unsigned char *source, std::uint64_t from, std::uint64_t to);

    // Appends `dataBytes` whole bytes of data that `bytes`, `size` of them, hold already stuffed;
    // the bits written so far must fill whole bytes.
    void appendStuffed(const unsigned char *bytes, std::size_t size, std::uint64_t dataBytes);

    // Codes `block`, coefficients in natural order, after a block of the same component whose DC
    // was `predictor`, which becomes this block's. False when a value has no code in the tables.
    bool putBlock(const JCOEF *block, int &predictor, const HuffmanCodes &dc,
                  const HuffmanCodes &ac);

    // Bits written so far.
    std::uint64_t bitCount() const { return written * 8 + std::uint64_t(pendingBits); }

    // Fills the last byte with ones, as the data's end is padded.
    void padWithOnes();

    // Writes the bits of a last byte left part-filled, the rest zero, and 8 zero bytes more, so
    // that copy() may read from here.
    void finishForCopies();

    const std::vector<unsigned char> &bytes() const { return out; }
    std::size_t size() const { return used; }

private:
    void emitWord(std::uint32_t word);
    void emitWholeBytes();

    const bool stuffed;
    std::uint64_t pending = 0; // the low `pendingBits` bits are not yet written
    int pendingBits = 0;
    std::uint64_t written = 0; // whole bytes of data, stuffing not counted
    std::vector<unsigned char> out;
    std::size_t used = 0;
};
