// SPDX-License-Identifier: MIT
#include "rendering/output/jpegentropy.h"

#include <QSysInfo>

#include <algorithm>
#include <cstring>

namespace {

// Where the k-th coefficient in zigzag order lies in a block in natural order.
constexpr std::array<int, 64> naturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The cast keeps bytes from 0x80 up positive: where char is signed, 0xFF would otherwise come back
// as -1 and match no marker. The index must lie in the file, so callers check bounds first.
int byteAt(const QByteArray &file, int at)
{
    return static_cast<unsigned char>(file.at(at));
}

int wordAt(const QByteArray &file, int at)
{
    return byteAt(file, at) << 8 | byteAt(file, at + 1);
}

// The canonical codes of a table given by how many codes each length has and the symbols in
// order; false when they do not form a table.
bool readTable(const QByteArray &file, int at, int end, HuffmanCodes &codes, int &next)
{
    if (at + 16 > end)
        return false;
    // The counts are summed before any symbol is read, so that one check covers every index the
    // loop below uses.
    int symbols = 0;
    for (int length = 1; length <= 16; ++length)
        symbols += byteAt(file, at + length - 1);
    if (symbols > 256 || at + 16 + symbols > end)
        return false;
    // Emptied first, since a file may define the same slot twice and lengths left from the earlier
    // table would pass for codes of this one.
    codes = HuffmanCodes();
    std::uint32_t code = 0;
    int symbol = at + 16;
    // Codes count up within a length and gain a zero bit on going to the next. With one code of
    // length 2 and two of length 3 they are 00, then 010 and 011.
    for (int length = 1; length <= 16; ++length) {
        for (int count = byteAt(file, at + length - 1); count > 0; --count, ++code, ++symbol) {
            // More codes than the length has room for: a third code of length 1 would be 2, which
            // needs two bits.
            if (code >= (1u << length))
                return false;
            const int value = byteAt(file, symbol);
            codes.code[std::size_t(value)] = std::uint16_t(code);
            codes.length[std::size_t(value)] = std::uint8_t(length);
        }
        code <<= 1;
    }
    next = symbol;
    return true;
}

// The number of bits that hold the magnitude of `value`.
int magnitudeBits(int value)
{
    const unsigned int magnitude = unsigned(value < 0 ? -value : value);
    // Zero is answered apart because __builtin_clz is undefined for it. For -5 the magnitude 5 is
    // binary 101, so 3 bits.
    return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

} // namespace

// Walks the marker segments from just after the start-of-image marker, gathering the frame's
// components and the Huffman tables until the scan header, where it returns. Whatever would make
// the coded data differ from one plain baseline scan ends the walk with nothing.
std::optional<JpegScan> readJpegScan(const QByteArray &file)
{
    JpegScan scan;
    std::vector<int> frameIds;
    bool framed = false;
    int at = 2;
    if (file.size() < 4 || byteAt(file, 0) != 0xFF || byteAt(file, 1) != 0xD8)
        return std::nullopt;
    while (at + 4 <= file.size()) {
        if (byteAt(file, at) != 0xFF)
            return std::nullopt;
        const int marker = byteAt(file, at + 1);
        const int length = wordAt(file, at + 2);
        const int body = at + 4;
        // A segment's length counts its own two bytes but not the marker's two. Being at least 2,
        // it also makes each step move forward.
        const int end = at + 2 + length;
        if (length < 2 || end > file.size())
            return std::nullopt;
        switch (marker) {
        case 0xC0: { // baseline frame
            if (length < 8 || byteAt(file, body) != 8)
                return std::nullopt;
            const int count = byteAt(file, body + 5);
            // The exact length keeps the component loop, three bytes each, inside the segment.
            if (length != 8 + 3 * count || count < 1 || count > 4)
                return std::nullopt;
            for (int c = 0; c < count; ++c) {
                const int sampling = byteAt(file, body + 7 + 3 * c);
                frameIds.push_back(byteAt(file, body + 6 + 3 * c));
                // The two factors share a byte: 0x22 gives 2 across and 2 down. The table numbers
                // stay 0 until the scan header names them.
                scan.components.push_back({sampling >> 4, sampling & 15, 0, 0});
            }
            framed = true;
            break;
        }
        case 0xC4: { // Huffman tables
            int next = body;
            // One segment may hold several tables back to back; readTable moves `next` past each
            // one it accepts.
            while (next < end) {
                const int kind = byteAt(file, next);
                const int slot = kind & 15;
                if ((kind >> 4) > 1 || slot > 3)
                    return std::nullopt;
                HuffmanCodes &codes =
                    (kind >> 4) ? scan.ac[std::size_t(slot)] : scan.dc[std::size_t(slot)];
                if (!readTable(file, next + 1, end, codes, next))
                    return std::nullopt;
            }
            break;
        }
        // An interval of 0 means no restarts. Any other would put restart markers in the data and
        // reset the DC predictors along the way.
        case 0xDD: // a restart interval
            if (length != 4 || wordAt(file, body) != 0)
                return std::nullopt;
            break;
        case 0xDA: { // the scan
            const int count = byteAt(file, body);
            // Each test guards the reads after it: the length must fit the component count before
            // the last three bytes are looked at. Those must say coefficients 0 to 63 in a single
            // pass, as baseline requires.
            if (!framed || count != int(frameIds.size()) || length != 6 + 2 * count ||
                byteAt(file, body + 1 + 2 * count) != 0 ||
                byteAt(file, body + 2 + 2 * count) != 63 || byteAt(file, body + 3 + 2 * count) != 0)
                return std::nullopt;
            for (int c = 0; c < count; ++c) {
                const int tables = byteAt(file, body + 2 + 2 * c);
                if (byteAt(file, body + 1 + 2 * c) != frameIds[std::size_t(c)] ||
                    (tables >> 4) > 3 || (tables & 15) > 3)
                    return std::nullopt;
                // A table named here but never defined keeps lengths of 0, so putBlock fails on it
                // instead of writing a wrong code.
                scan.components[std::size_t(c)].dcTable = tables >> 4;
                scan.components[std::size_t(c)].acTable = tables & 15;
            }
            scan.dataStart = end;
            // Taken from the file's end, not searched for, so a file with bytes after its end
            // marker fails the check below.
            scan.dataEnd = file.size() - 2;
            // The data holds no marker but its end: 0xFF is always followed by a stuffed 0.
            for (int byte = end; byte < scan.dataEnd; ++byte)
                if (byteAt(file, byte) == 0xFF && byteAt(file, ++byte) != 0)
                    return std::nullopt;
            if (scan.dataEnd < end || wordAt(file, scan.dataEnd) != 0xFFD9)
                return std::nullopt;
            return scan;
        }
        default:
            // Application data, comments and quantisation tables leave the coded data alone;
            // any other frame, arithmetic coding among them, is not followed here.
            if ((marker >= 0xC1 && marker <= 0xCF) || marker == 0xDC || marker == 0xDE)
                return std::nullopt;
            break;
        }
        at = end;
    }
    // The segments ran out before a scan header came.
    return std::nullopt;
}

// The buffer keeps its size and old bytes so that it can be reused without allocating; only the
// first size() bytes of bytes() are output.
void EntropyWriter::clear()
{
    pending = 0;
    pendingBits = 0;
    written = 0;
    used = 0;
}

void EntropyWriter::emitWord(std::uint32_t word)
{
    // Four 0xFF bytes, each with its stuffed zero, take 8 bytes at worst.
    if (out.size() < used + 8)
        out.resize(std::max<std::size_t>(out.size() * 2, 1 << 16));
    unsigned char *at = out.data() + used;
    written += 4;
    const std::uint32_t inverted = ~word;
    // A zero byte in the inverted word is a 0xFF byte in the word.
    const bool anyFF = ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
    if (!stuffed || !anyFF) {
        at[0] = static_cast<unsigned char>(word >> 24);
        at[1] = static_cast<unsigned char>(word >> 16);
        at[2] = static_cast<unsigned char>(word >> 8);
        at[3] = static_cast<unsigned char>(word);
        used += 4;
        return;
    }
    // With stuffing, 0x12FF3456 goes out as 12 FF 00 34 56: `used` grows by 5, `written` by 4.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(word >> shift);
        out[used++] = byte;
        if (byte == 0xFF)
            out[used++] = 0;
    }
}

namespace {

// The 8 bytes at `at` as one big-endian number.
std::uint64_t bigEndianAt(const unsigned char *at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? __builtin_bswap64(word) : word;
}

void storeBigEndian(unsigned char *at, std::uint64_t word)
{
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        word = __builtin_bswap64(word);
    std::memcpy(at, &word, sizeof word);
}

} // namespace

// `source` must hold unstuffed bits, since a stuffed zero in it would be copied as data. `from`
// may not exceed `to`, as their unsigned difference would wrap.
void EntropyWriter::copy(const unsigned char *source, std::uint64_t from, std::uint64_t to)
{
    const auto putFrom = [&](int count) {
        // Bit 13 lies in byte 1, 5 bits in. Shifting those out leaves at least 57 good bits on
        // top, enough for the 32 taken at most. `count` must not be 0, or the next shift would be
        // by 64.
        const std::uint64_t word = bigEndianAt(source + (from >> 3)) << (from & 7);
        put(std::uint32_t(word >> (64 - count)), count);
        from += std::uint64_t(count);
    };
    // Up to a byte of the output, then seven bytes at a time from one read.
    emitWholeBytes();
    // With 3 bits pending, 5 more complete the byte. When fewer than that are left to copy, the
    // last loop takes them.
    if (pendingBits > 0 && to - from >= std::uint64_t(8 - pendingBits)) {
        putFrom(8 - pendingBits);
        emitWholeBytes();
    }
    // Only with nothing pending may bytes go straight into `out`; otherwise they would overtake
    // the pending bits.
    if (pendingBits == 0) {
        constexpr std::uint64_t lanes = 0x00FF'FFFF'FFFF'FFFFu;
        for (; to - from >= 64; from += 56) {
            const std::uint64_t bytes = (bigEndianAt(source + (from >> 3)) << (from & 7)) >> 8;
            // Room for seven bytes that all need stuffing, 14, and for the 8-byte store below.
            if (out.size() < used + 16)
                out.resize(std::max<std::size_t>(out.size() * 2, 1 << 16));
            const std::uint64_t inverted = ~bytes & lanes;
            // A zero byte among the seven inverted ones is a 0xFF byte to stuff.
            if (!stuffed ||
                ((inverted - 0x0001'0101'0101'0101u) & ~inverted & 0x0080'8080'8080'8080u) == 0) {
                // Eight bytes are stored but `used` moves by seven, so the next write covers the
                // spare zero.
                storeBigEndian(out.data() + used, bytes << 8);
                used += 7;
            } else {
                for (int shift = 48; shift >= 0; shift -= 8) {
                    const auto byte = static_cast<unsigned char>(bytes >> shift);
                    out[used++] = byte;
                    if (byte == 0xFF)
                        out[used++] = 0;
                }
            }
            written += 7;
        }
    }
    while (from < to)
        putFrom(int(std::min<std::uint64_t>(32, to - from)));
}

void EntropyWriter::appendStuffed(const unsigned char *bytes, std::size_t size,
                                  std::uint64_t dataBytes)
{
    // Up to 31 bits may still be pending, and their whole bytes must come before the appended
    // ones.
    emitWholeBytes();
    // Doubling alone may be too little for a large piece. `bytes` must not point into this
    // writer's own buffer, which resizing can move.
    if (out.size() < used + size + 8)
        out.resize(std::max(out.size() * 2, used + size + 8));
    std::memcpy(out.data() + used, bytes, size);
    used += size;
    written += dataBytes;
}

// On failure the symbols already written stay and `predictor` may have changed, so the output so
// far is no longer usable.
bool EntropyWriter::putBlock(const JCOEF *block, int &predictor, const HuffmanCodes &dc,
                             const HuffmanCodes &ac)
{
    // A value is its magnitude's bit count as a symbol, then its bits, ones' complement when
    // negative.
    const auto putValue = [this](const HuffmanCodes &codes, int symbol, int value, int bits) {
        const int length = codes.length[std::size_t(symbol)];
        if (length == 0)
            return false;
        // For -5 in 3 bits, -6 & 7 gives 010, the complement of 101.
        const std::uint32_t extra =
            std::uint32_t(value < 0 ? value - 1 : value) & ((1u << bits) - 1);
        // Code and value take at most 16 + 11 bits, so one put() holds both.
        put(std::uint32_t(codes.code[std::size_t(symbol)]) << bits | extra, length + bits);
        return true;
    };
    const int difference = block[0] - predictor;
    predictor = block[0];
    const int dcBits = magnitudeBits(difference);
    if (dcBits > 11 || !putValue(dc, dcBits, difference, dcBits))
        return false;
    // Which coefficients in zigzag order are not zero, so that the runs of zeros between them
    // are counted without a branch per coefficient.
    std::uint64_t nonZero = 0;
    for (int k = 1; k < 64; ++k)
        nonZero |= std::uint64_t(block[naturalOrder[std::size_t(k)]] != 0) << k;
    int last = 0;
    while (nonZero) {
        const int k = __builtin_ctzll(nonZero);
        nonZero &= nonZero - 1;
        int zeros = k - last - 1;
        last = k;
        // Symbol 0xF0 stands for 16 zeros. After a run of 19 it is written once, and the 3 left
        // join the next value's symbol: 0x33 for a value of 5.
        for (; zeros > 15; zeros -= 16)
            if (!putValue(ac, 0xF0, 0, 0))
                return false;
        const int value = block[naturalOrder[std::size_t(k)]];
        const int bits = magnitudeBits(value);
        if (bits > 10 || !putValue(ac, zeros << 4 | bits, value, bits))
            return false;
    }
    // The end-of-block symbol stands for the zeros after the last value, so it is left out when
    // coefficient 63 was coded. A block with no AC values gets this symbol alone.
    return last == 63 || putValue(ac, 0x00, 0, 0);
}

// Leaves 0 to 7 bits pending: from 19 bits it writes two bytes and keeps 3.
void EntropyWriter::emitWholeBytes()
{
    while (pendingBits >= 8) {
        pendingBits -= 8;
        if (out.size() < used + 2)
            out.resize(std::max<std::size_t>(out.size() * 2, 1 << 16));
        const auto byte = static_cast<unsigned char>(pending >> pendingBits);
        out[used++] = byte;
        ++written;
        if (stuffed && byte == 0xFF)
            out[used++] = 0;
    }
}

void EntropyWriter::padWithOnes()
{
    // With 13 bits pending, 3 ones complete the second byte; on a byte boundary the outer
    // remainder makes it 0, not 8.
    const int fill = (8 - pendingBits % 8) % 8;
    put((1u << fill) - 1, fill);
    emitWholeBytes();
}

// The padding counts in bitCount(), so the true end of the bits has to be read before this call.
void EntropyWriter::finishForCopies()
{
    put(0, (8 - pendingBits % 8) % 8);
    emitWholeBytes();
    // The extra 8 bytes lie beyond `used` and so outside size(). They are cleared explicitly
    // because resizing a larger buffer down keeps its old contents.
    out.resize(used + 8);
    std::memset(out.data() + used, 0, 8);
}
