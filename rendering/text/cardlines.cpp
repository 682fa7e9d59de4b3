// SPDX-License-Identifier: MIT
#include "rendering/text/cardlines.h"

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

// Splits bytes fed in pieces into lines; LF and CR are single bytes in UTF-8 and GB18030 alike,
// never part of a longer sequence.
class LineSplitter
{
public:
    explicit LineSplitter(std::size_t kept) : kept(kept) {}

    // Takes the next bytes; false once a line past those needed has begun, or the line read has
    // run on too long.
    bool feed(const char *from, const char *const end)
    {
        if (from == end)
            return true;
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
            currentLength += lineBreak - from;
            if (currentLength > longestReadLine) {
                tooLong = true;
                return false;
            }
            if (lineBreak == end)
                break;
            endLine();
            from = lineBreak + 1;
            if (*lineBreak == '\r') {
                if (from == end)
                    afterCarriageReturn = true; // an LF starting the next piece belongs to it
                else if (*from == '\n')
                    ++from;
            }
            // A break was read, so another line follows this one.
            if (lines.count > kept) {
                lines.more = true;
                return false;
            }
        }
        return true;
    }

    // Whether a line ran on past longestReadLine, and reading stopped there.
    bool stoppedInALongLine() const { return tooLong; }

    CardLines finish()
    {
        if (!lines.more)
            endLine();
        return std::move(lines);
    }

private:
    void endLine()
    {
        if (lines.count < kept)
            lines.first.push_back(current);
        lines.last = std::move(current);
        current = QByteArray();
        currentLength = 0;
        ++lines.count;
    }

    CardLines lines;
    QByteArray current;
    qint64 currentLength = 0; // bytes read of the current line, kept or not
    bool tooLong = false;
    std::size_t kept;
    bool afterCarriageReturn = false;
};

// The lines read, one after another, as the encoding is decided by them.
QByteArray joined(const CardLines &lines)
{
    QByteArray all;
    for (const QByteArray &line : lines.first)
        all += line + '\n';
    return all + lines.last;
}

// Holds the lines of a text in a non-wide encoding as UTF-8.
void toUtf8(CardLines &lines)
{
    const QByteArray &encoding = lines.encoding.name;
    if (encoding == "UTF-8" && !lines.encoding.replaced)
        return;
    for (QByteArray &line : lines.first)
        line = decodeText(line, encoding).toUtf8();
    lines.last = decodeText(lines.last, encoding).toUtf8();
}

} // namespace

InputResult<CardLines> readCardLines(QIODevice &content, std::size_t kept,
                                     const std::optional<QByteArray> &named)
{
    // UTF-16 breaks lines with two bytes, so it is split after being turned into UTF-8.
    const std::optional<QByteArray> mark = byteOrderEncoding(content.peek(2));
    const std::optional<QByteArray> wide =
        named ? (isWideEncoding(*named) ? named : std::nullopt) : mark;
    std::optional<WideTextDecoder> decoder;
    if (wide)
        decoder.emplace(*wide);
    LineSplitter splitter(kept);
    const auto feedUtf8 = [&splitter](const QByteArray &utf8) {
        return splitter.feed(utf8.constData(), utf8.constData() + utf8.size());
    };
    char chunk[1 << 16];
    for (bool needed = true; needed;) {
        const qint64 got = content.read(chunk, sizeof chunk);
        if (got < 0)
            return CardProblem::Unreadable;
        if (got == 0) {
            if (decoder)
                feedUtf8(decoder->finish());
            break;
        }
        needed = decoder ? feedUtf8(decoder->decode(chunk, int(got)))
                         : splitter.feed(chunk, chunk + got);
    }
    if (splitter.stoppedInALongLine())
        return CardProblem::LineTooLong;
    CardLines lines = splitter.finish();
    if (decoder) {
        using Source = TextEncoding::Source;
        lines.encoding = {named ? Source::Named : Source::ByteOrderMark, *wide,
                          decoder->replaced()};
        return lines;
    }
    lines.encoding = chooseEncoding(joined(lines), named);
    toUtf8(lines);
    return lines;
}

QString decodeCardLine(const QByteArray &line)
{
    return decodeText(line, "UTF-8");
}
