// SPDX-License-Identifier: MIT
#include "rendering/picture/pngpixelchunks.h"

#include "rendering/picture/headerreader.h"

#include <algorithm>

namespace {

// The chunks kept, with the longest each may be: the colour profile no longer than libpng takes.
struct KeptChunk
{
    const char *type;
    qint64 longest;
};
// An IEND with data exceeds its limit of 0 and, being critical, is refused; an iCCP of 8,000,001
// bytes is merely left out.
constexpr KeptChunk keptChunks[] = {
    {"IHDR", 13}, {"PLTE", 768}, {"IDAT", 0x7FFFFFFF}, {"IEND", 0},         {"pHYs", 9},
    {"gAMA", 4},  {"cHRM", 32},  {"sRGB", 1},          {"iCCP", 8'000'000},
};

const KeptChunk *keptChunk(const QByteArray &type)
{
    for (const KeptChunk &chunk : keptChunks)
        if (type == chunk.type)
            return &chunk;
    return nullptr;
}

// More chunks besides the image data than any picture is written with: walking past millions of
// empty ones would take seconds.
constexpr int mostOtherChunks = 10'000;

// A chunk whose type starts with a capital letter cannot be skipped.
bool isCritical(const QByteArray &type)
{
    return type[0] >= 'A' && type[0] <= 'Z';
}

} // namespace

InputResult<std::unique_ptr<PngPixelChunks>> PngPixelChunks::open(QIODevice &picture)
{
    const qint64 start = picture.pos();
    std::vector<Span> spans;
    // Bytes that follow the last span directly extend it: the 8-byte signature and the 25-byte
    // IHDR chunk after it become one span of 33 bytes.
    const auto keep = [&spans](qint64 from, qint64 length) {
        if (!spans.empty() && spans.back().from + spans.back().length == from)
            spans.back().length += length;
        else
            spans.push_back({from, length});
    };
    {
        HeaderReader headers(picture, start);
        const qint64 end = headers.size();
        keep(start, qMin<qint64>(8, end));
        int others = 0;
        for (qint64 offset = 8; offset < end;) {
            const QByteArray header = headers.bytesAt(offset, 8);
            const qint64 length = header.size() == 8 ? bigEndian32(header, 0) : 0;
            const QByteArray type = header.mid(4);
            const KeptChunk *kept = type.size() == 4 ? keptChunk(type) : nullptr;
            // A header cut short by the picture's end is kept, so the device breaks off where the
            // picture does. It also means isCritical() gets a full four-byte type, never an empty
            // one.
            if (header.size() < 8 || (kept && length <= kept->longest)) {
                // Length, type and CRC add 12 bytes to the data; the span is clipped to what the
                // picture holds.
                keep(start + offset, qMin(12 + length, end - offset));
            } else if (isCritical(type)) {
                return CardProblem::NotAPicture;
            }
            if (type == "IEND")
                break;
            if (type != "IDAT" && ++others > mostOtherChunks)
                return CardProblem::NotAPicture;
            offset += 12 + length;
        }
    }
    auto device = std::make_unique<PngPixelChunks>(picture, std::move(spans));
    // The static open() hides the base class's, hence the qualified name.
    if (!device->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return CardProblem::Unreadable;
    return device;
}

PngPixelChunks::PngPixelChunks(QIODevice &picture, std::vector<Span> spans)
    : picture(picture), spans(std::move(spans))
{
    // The parameter has been moved from, so the loop must name the member. Spans of 33 and 500
    // bytes get the starts 0 and 33, and a length of 533.
    for (const Span &span : this->spans) {
        starts.push_back(length);
        length += span.length;
    }
}

bool PngPixelChunks::isSequential() const
{
    return false;
}

qint64 PngPixelChunks::size() const
{
    return length;
}

bool PngPixelChunks::seek(qint64 pos)
{
    return pos >= 0 && pos <= length && QIODevice::seek(pos);
}

// With starts 0 and 33, 10 bytes asked for at position 30 are 3 from the first span and 7 from the
// second. A failure after some bytes returns those; -1 means there were none.
qint64 PngPixelChunks::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    // The span holding the position: the last that starts at or before it.
    auto span = std::upper_bound(starts.begin(), starts.end(), pos());
    // The first start is 0, as open() keeps a span for the signature even of an empty picture, so
    // the subtraction stays at zero or above.
    for (std::size_t index = std::size_t(span - starts.begin()) - 1;
         index < spans.size() && done < maxSize; ++index) {
        const qint64 within = pos() + done - starts[index];
        const qint64 wanted = qMin(maxSize - done, spans[index].length - within);
        if (!picture.seek(spans[index].from + within))
            return done > 0 ? done : -1;
        const qint64 got = picture.read(data + done, wanted);
        if (got < 0)
            return done > 0 ? done : -1;
        done += got;
        // After a short read, the next span's bytes would land at the wrong position.
        if (got < wanted)
            break;
    }
    return done;
}

qint64 PngPixelChunks::writeData(const char *, qint64)
{
    return -1;
}
