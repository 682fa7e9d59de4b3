// SPDX-License-Identifier: MIT
#include "rendering/picture/headerscans.h"

#include "rendering/support/cdeleter.h"

#include <QXmlStreamReader>

#include <zlib.h>

#include <climits>
#include <memory>

namespace {

// Reads the headers of pictures, without decoding pixels, to tell what decoding them would
// involve. For a JPEG, the segments are walked up to the first scan, and the frame found on the
// way gives the size of the coefficient store. An SVG is searched for raster elements, after
// unpacking if it is compressed. Icon, ICNS, MNG and JNG containers are walked entry by entry into
// a list of the pictures they wrap. Each read names its offset from the picture's start, so no
// scan depends on another having run.
struct Component
{
    int horizontal; // sampling factors
    int vertical;
};

// What a start-of-frame segment declares: frameOf() fills it, and coefficientBytes() turns it into
// memory.
struct Frame
{
    qint64 width = 0;
    qint64 height = 0;
    bool progressive = false;
    std::vector<Component> components;
};

bool isStartOfFrame(quint8 marker)
{
    // The three codes left out lie in the range but define Huffman tables (C4), a reserved
    // extension (C8) and arithmetic conditioning (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool standsAlone(quint8 marker)
{
    // TEM, the restart markers and start of image have no length field; reading one would take the
    // bytes that follow for a length.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

std::optional<Frame> frameOf(const QByteArray &segment, quint8 marker)
{
    // The fixed part is precision (1 byte), height (2), width (2) and component count (1); three
    // bytes for each component follow.
    if (segment.size() < 6)
        return std::nullopt;
    Frame frame;
    frame.height = bigEndian16(segment, 1);
    frame.width = bigEndian16(segment, 3);
    frame.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    const int count = quint8(segment[5]);
    if (segment.size() < 6 + 3 * count)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        // The second of a component's three bytes holds both factors: 0x21 is 2 across and 1 down.
        // A factor of 0 is raised to 1, as blocks() divides by it.
        const quint8 factors = quint8(segment[6 + 3 * i + 1]);
        frame.components.push_back({qMax(1, factors >> 4), qMax(1, factors & 0x0F)});
    }
    return frame;
}

qint64 blocks(qint64 samples, int factor, int largest)
{
    // Each division rounds up. 1000 samples with factor 1 of 2 make 500, then 63 blocks; with
    // factor 2 of 2 they make 125 blocks, rounded up to 126 to fill whole MCUs.
    const qint64 componentSamples = (samples * factor + largest - 1) / largest;
    const qint64 count = (componentSamples + 7) / 8;
    return (count + factor - 1) / factor * factor; // whole MCUs
}

qint64 coefficientBytes(const Frame &frame)
{
    int widest = 1;
    int tallest = 1;
    for (const Component &component : frame.components) {
        widest = qMax(widest, component.horizontal);
        tallest = qMax(tallest, component.vertical);
    }
    qint64 bytes = 0;
    // A block has 64 coefficients of 2 bytes. For 1000 x 1000 with chroma halved both ways: 126 x
    // 126 x 128 bytes, plus twice 63 x 63 x 128, is 3,048,192.
    for (const Component &component : frame.components)
        bytes += blocks(frame.width, component.horizontal, widest) *
                 blocks(frame.height, component.vertical, tallest) * 64 * 2;
    return bytes;
}

using Inflater = std::unique_ptr<z_stream, CDeleter<&inflateEnd>>;

// The text a gzip stream holds; nothing when it is damaged or longer than `largest` bytes.
std::optional<QByteArray> gunzip(const QByteArray &compressed, qint64 largest)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    // Declared only after the initialization succeeded; it frees zlib's state on every return
    // below, while the stream itself stays on the stack.
    const Inflater inflater(&stream);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray text;
    char block[64 * 1024];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(block);
        stream.avail_out = sizeof block;
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            return std::nullopt;
        const int produced = int(sizeof block - stream.avail_out);
        // Checked before appending, so a small file that unpacks to a huge text is given up at
        // most one block past the limit.
        if (text.size() + qint64(produced) > largest)
            return std::nullopt;
        text.append(block, produced);
        if (status == Z_STREAM_END)
            return text;
        if (produced == 0 && stream.avail_in == 0)
            return std::nullopt; // the stream ends early
    }
}

// Parsed as Qt's SVG reader parses it, entities and all, so that no element escapes the look.
template <typename Source> bool hasRasterElement(Source source)
{
    QXmlStreamReader xml(source);
    // atEnd() also turns true at a parse error, so the elements before the error decide the
    // answer.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // name() leaves out the namespace prefix, so `svg:image` matches too.
        if (xml.name() == QLatin1String("image") || xml.name() == QLatin1String("feImage"))
            return true;
    }
    return false;
}

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray mngSignature("\x8aMNG\r\n\x1a\n", 8);
const QByteArray jngSignature("\x8bJNG\r\n\x1a\n", 8);
constexpr int pngHeaderEnd = 8 + 8 + 13; // signature, IHDR length and type, IHDR data

// Qt decodes 16-bit grey to 16 bits, other 16-bit pictures to 64, 8-bit grey and palette
// pictures to 8 and the rest to 32.
int pngBitsPerPixel(quint8 bitDepth, quint8 colorType)
{
    const bool greyOrPalette = colorType == 0 || colorType == 3;
    if (bitDepth == 16)
        return colorType == 0 ? 16 : 64;
    return greyOrPalette ? 8 : 32;
}

// An icon's entries that are PNG pictures; Qt refuses its bitmap entries over 256 pixels.
std::vector<WrappedPicture> iconEntries(HeaderReader &headers, const QByteArray &head)
{
    std::vector<WrappedPicture> entries;
    const int count = littleEndian16(head, 4);
    const QByteArray directory = headers.bytesAt(6, qint64(count) * 16);
    // Only whole 16-byte entries are read, so a directory cut short gives those it still has. An
    // entry's last four bytes are the offset of its data.
    for (int entry = 0; entry + 16 <= directory.size(); entry += 16) {
        const quint32 offset = littleEndian32(directory, entry + 12);
        // A bitmap entry lacks the PNG signature, so pngHeader() returns nothing and it is passed
        // over.
        if (std::optional<WrappedPicture> png = pngHeader(headers.bytesAt(offset, pngHeaderEnd)))
            entries.push_back(*png);
    }
    return entries;
}

// An ICNS file's entries that are PNG pictures: type, length with this header, then the data.
std::vector<WrappedPicture> icnsEntries(HeaderReader &headers)
{
    std::vector<WrappedPicture> entries;
    const qint64 end = headers.size();
    for (qint64 offset = 8; offset + 8 <= end;) {
        const QByteArray entry = headers.bytesAt(offset, 8 + pngHeaderEnd);
        if (entry.size() < 8)
            break;
        const quint32 length = bigEndian32(entry, 4);
        // The length includes the entry's own 8 bytes. Anything less is malformed, and 0 would
        // keep the loop at the same offset for ever.
        if (length < 8)
            break;
        if (std::optional<WrappedPicture> png = pngHeader(entry.mid(8)))
            entries.push_back(*png);
        offset += length;
    }
    return entries;
}

// The frame and the images an MNG or JNG stream defines (its own header, PNG and JNG headers,
// MNG basis objects), each starting with its width and height, up to the stream's end. libmng
// keeps them at up to 64 bits per pixel.
std::vector<WrappedPicture> mngImages(HeaderReader &headers, bool jng)
{
    std::vector<WrappedPicture> images;
    const qint64 end = headers.size();
    for (qint64 offset = 8; offset + 8 <= end;) {
        const QByteArray chunk = headers.bytesAt(offset, 16);
        if (chunk.size() < 8)
            break;
        const quint32 length = bigEndian32(chunk, 0);
        const QByteArray type = chunk.mid(4, 4);
        const bool sized = type == "MHDR" || type == "IHDR" || type == "JHDR" || type == "BASI";
        if (sized && chunk.size() == 16) {
            // Capped because a value above INT_MAX would turn negative as an int, and
            // decodeCostProblem() counts an invalid size as no pixels at all.
            const QSize size(int(qMin<quint32>(bigEndian32(chunk, 8), INT_MAX)),
                             int(qMin<quint32>(bigEndian32(chunk, 12), INT_MAX)));
            images.push_back({size, 64});
        }
        // IEND ends a JNG, but within an MNG it only closes one embedded image, and more may
        // follow.
        if (type == "MEND" || (jng && type == "IEND"))
            break;
        // Added in 64 bits, so a length near 4 GiB cannot wrap round and send the walk backwards.
        offset += qint64(length) + 12; // length, type, data, CRC
    }
    return images;
}

} // namespace

qint64 jpegCoefficientBytes(HeaderReader &headers)
{
    if (headers.bytesAt(0, 2) != QByteArray("\xFF\xD8", 2))
        return 0;
    std::optional<Frame> frame;
    for (qint64 offset = 2;;) {
        // Marker and length together; two bytes are enough for a marker that has no length, even
        // at the end of the picture.
        const QByteArray marker = headers.bytesAt(offset, 4);
        if (marker.size() < 2 || quint8(marker[0]) != 0xFF)
            return 0;
        const quint8 code = quint8(marker[1]);
        if (code == 0xFF) { // fill byte
            ++offset;
            continue;
        }
        if (standsAlone(code)) {
            offset += 2;
            continue;
        }
        if (marker.size() < 4 || code == 0xD9)
            return 0;
        const quint16 length = bigEndian16(marker, 2);
        if (length < 2)
            return 0;
        if (isStartOfFrame(code) || code == 0xDA) {
            const QByteArray segment = headers.bytesAt(offset + 4, length - 2);
            if (isStartOfFrame(code)) {
                frame = frameOf(segment, code);
            } else if (frame && !segment.isEmpty()) {
                // A scan header starts with its number of components. A sequential picture whose
                // first scan holds them all can be decoded as it is read; a progressive one, or
                // one with three components and a first scan of one, needs every coefficient kept
                // until later scans arrive.
                const bool oneScan =
                    !frame->progressive && quint8(segment[0]) >= frame->components.size();
                return oneScan ? 0 : coefficientBytes(*frame);
            } else {
                return 0;
            }
        }
        // The length counts its own two bytes but not the marker's two.
        offset += 2 + length;
    }
}

// No value means the text could not be unpacked within the limit, which embeddedRasterProblem()
// refuses just as it does a raster found.
std::optional<bool> svgEmbedsRaster(HeaderReader &headers, bool compressed, qint64 largestText)
{
    if (!compressed) {
        QIODevice *text = headers.from(0);
        return text && hasRasterElement(text);
    }
    const std::optional<QByteArray> text = gunzip(headers.rest(0), largestText);
    if (!text)
        return std::nullopt;
    return hasRasterElement(*text);
}

std::optional<WrappedPicture> pngHeader(const QByteArray &png)
{
    // IHDR has to be the first chunk, so its fields have fixed places: width at 16, height at 20,
    // bit depth at 24 and colour type at 25.
    if (png.size() < pngHeaderEnd || !png.startsWith(pngSignature) || png.mid(12, 4) != "IHDR")
        return std::nullopt;
    const quint32 width = bigEndian32(png, 16);
    const quint32 height = bigEndian32(png, 20);
    return WrappedPicture{
        QSize(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX))),
        pngBitsPerPixel(quint8(png[24]), quint8(png[25]))};
}

std::vector<WrappedPicture> wrappedPictures(HeaderReader &headers)
{
    const QByteArray head = headers.bytesAt(0, 8);
    if (head.size() < 8)
        return {};
    // Type 1 is an icon and type 2 a cursor; both have the same directory.
    const bool icon =
        head.startsWith(QByteArray("\0\0\1\0", 4)) || head.startsWith(QByteArray("\0\0\2\0", 4));
    if (icon)
        return iconEntries(headers, head);
    if (head.startsWith("icns"))
        return icnsEntries(headers);
    if (head == mngSignature || head == jngSignature)
        return mngImages(headers, head == jngSignature);
    return {};
}
