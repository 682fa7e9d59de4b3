#include "cardlines.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace {

template <typename Sink>
void splitAtLineFeeds(const unsigned char *bytes, std::size_t size, Sink &&line)
{
    std::size_t begin = 0;
    while (const void *found = std::memchr(bytes + begin, '\n', size - begin)) {
        const auto end =
            static_cast<std::size_t>(static_cast<const unsigned char *>(found) - bytes);
        line({begin, end - begin});
        begin = end + 1;
    }
    line({begin, size - begin});
}

template <typename Sink>
void splitAtAnyBreak(const unsigned char *bytes, std::size_t size, Sink &&line)
{
    std::size_t begin = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        line({begin, i - begin});
        if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    line({begin, size - begin});
}

// Hands every line to `line`, in order.
template <typename Sink>
void forEachCardLine(const unsigned char *bytes, std::size_t size, Sink &&line)
{
    // An empty file is mapped as a null pointer, which memchr must not be given.
    if (size == 0)
        line({0, 0});
    // Most files have no CR at all; memchr over them is far faster than a byte loop.
    else if (!std::memchr(bytes, '\r', size))
        splitAtLineFeeds(bytes, size, line);
    else
        splitAtAnyBreak(bytes, size, line);
}

} // namespace

std::vector<LineSpan> splitCardLines(const unsigned char *bytes, std::size_t size)
{
    std::vector<LineSpan> lines;
    forEachCardLine(bytes, size, [&](LineSpan line) { lines.push_back(line); });
    return lines;
}

CardLineSample sampleCardLines(const unsigned char *bytes, std::size_t size, std::size_t kept)
{
    CardLineSample sample;
    forEachCardLine(bytes, size, [&](LineSpan line) {
        if (sample.count < kept)
            sample.first.push_back(line);
        sample.last = line;
        ++sample.count;
    });
    return sample;
}

QString decodeCardLine(const unsigned char *bytes, LineSpan line)
{
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    // A stateless decode would swallow a leading byte-order mark; the card keeps it.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    // Only a line's start can show. Tall enough to show a line (over 30 rows), a picture within
    // the pixel limit is at most 6.5 million pixels wide, less than 4 MiB of text spans unless
    // nearly all of it has no width; decoding more cost seconds and gigabytes for big files.
    const std::size_t longestDecoded = std::size_t{1} << 22;
    return utf8->toUnicode(reinterpret_cast<const char *>(bytes + line.begin),
                           static_cast<int>(std::min(line.length, longestDecoded)), &state);
}
