#include "cardlines.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace {

// Only a line's start can show. Tall enough to show a line (over 30 rows), a picture within the
// pixel limit is at most 6.5 million pixels wide, less than 4 MiB of text spans unless nearly all
// of it has no width; keeping more cost seconds and gigabytes for big files.
constexpr int longestKeptLine = 1 << 22;

void appendKept(QByteArray &line, const char *bytes, std::size_t length)
{
    const auto room = std::size_t(longestKeptLine - std::min(line.size(), longestKeptLine));
    line.append(bytes, int(std::min(length, room)));
}

} // namespace

std::optional<CardLines> readCardLines(QIODevice &content, std::size_t kept)
{
    CardLines lines;
    QByteArray current;
    const auto endLine = [&] {
        if (lines.count < kept)
            lines.first.push_back(current);
        lines.last = std::move(current);
        current = QByteArray();
        ++lines.count;
    };

    char chunk[1 << 16];
    bool afterCarriageReturn = false; // a chunk ended in CR: an LF starting the next belongs to it
    for (;;) {
        const qint64 got = content.read(chunk, sizeof chunk);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        const char *from = chunk;
        const char *const end = chunk + got;
        if (afterCarriageReturn && *from == '\n')
            ++from;
        afterCarriageReturn = false;
        while (from < end) {
            // Each stretch is scanned once for its LF, then for a CR before that.
            const auto *lineFeed = static_cast<const char *>(std::memchr(from, '\n', end - from));
            const char *lineBreak = lineFeed ? lineFeed : end;
            if (const void *carriageReturn = std::memchr(from, '\r', lineBreak - from))
                lineBreak = static_cast<const char *>(carriageReturn);
            appendKept(current, from, std::size_t(lineBreak - from));
            if (lineBreak == end)
                break;
            endLine();
            from = lineBreak + 1;
            if (*lineBreak == '\r') {
                if (from == end)
                    afterCarriageReturn = true;
                else if (*from == '\n')
                    ++from;
            }
            // A break was read, so another line follows this one.
            if (lines.count > kept) {
                lines.more = true;
                return lines;
            }
        }
    }
    endLine();
    return lines;
}

QString decodeCardLine(const QByteArray &line)
{
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    // A stateless decode would swallow a leading byte-order mark; the card keeps it.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return utf8->toUnicode(line.constData(), line.size(), &state);
}
