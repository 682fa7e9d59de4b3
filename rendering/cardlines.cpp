#include "cardlines.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>

CardLineSample sampleCardLines(const unsigned char *bytes, std::size_t size, std::size_t kept)
{
    CardLineSample sample;
    const auto add = [&](LineSpan line) {
        if (sample.count < kept)
            sample.first.push_back(line);
        sample.last = line;
        ++sample.count;
    };
    if (size == 0) {
        add({0, 0});
        return sample;
    }
    // Each line is scanned once: for its LF, then for a CR before that.
    const unsigned char *const end = bytes + size;
    std::size_t begin = 0;
    for (;;) {
        const unsigned char *from = bytes + begin;
        const void *lineFeed = std::memchr(from, '\n', std::size_t(end - from));
        const unsigned char *lineBreak =
            lineFeed ? static_cast<const unsigned char *>(lineFeed) : end;
        if (const void *carriageReturn = std::memchr(from, '\r', std::size_t(lineBreak - from)))
            lineBreak = static_cast<const unsigned char *>(carriageReturn);
        const auto stop = std::size_t(lineBreak - bytes);
        add({begin, stop - begin});
        if (lineBreak == end)
            return sample;
        begin = stop + 1;
        if (*lineBreak == '\r' && begin < size && bytes[begin] == '\n')
            ++begin;
        if (sample.count > kept) {
            sample.more = true;
            return sample;
        }
    }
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
