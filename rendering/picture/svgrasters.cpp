// SPDX-License-Identifier: MIT
#include "rendering/picture/svgrasters.h"

#include <QXmlStreamReader>

#include <zlib.h>

#include <memory>

namespace {

// Frees zlib's state on each return from gunzip. The z_stream itself is a local there, so it is
// ended and not deleted.
struct InflateEnd
{
    void operator()(z_stream *stream) const { inflateEnd(stream); }
};
using Inflater = std::unique_ptr<z_stream, InflateEnd>;

// The text a gzip stream holds; nothing when it is damaged or longer than `largest` bytes.
std::optional<QByteArray> gunzip(const QByteArray &compressed, qint64 largest)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so a bare zlib
    // stream is refused as damaged.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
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
        // Checked before the append, so the text never grows past the limit: with `largest` at
        // 100000, a first full block of 65536 bytes is kept and a second, making 131072, is
        // refused.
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
    while (!xml.atEnd()) {
        // A parse error also ends the loop, so malformed text is judged by the elements before the
        // error.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // name() leaves out the namespace prefix, so `svg:image` matches as well.
        if (xml.name() == QLatin1String("image") || xml.name() == QLatin1String("feImage"))
            return true;
    }
    return false;
}

} // namespace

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
