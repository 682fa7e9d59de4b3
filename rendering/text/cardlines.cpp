// SPDX-License-Identifier: MIT
#include "rendering/text/cardlines.h"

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

ContentEncoding byteOrder(const QByteArray &start)
{
    if (start.startsWith("\xFF\xFE"))
        return ContentEncoding::Utf16LittleEndian;
    if (start.startsWith("\xFE\xFF"))
        return ContentEncoding::Utf16BigEndian;
    return ContentEncoding::Utf8;
}

QTextCodec *codecFor(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Utf16LittleEndian:
        return QTextCodec::codecForName("UTF-16LE");
    case ContentEncoding::Utf16BigEndian:
        return QTextCodec::codecForName("UTF-16BE");
    case ContentEncoding::Gb18030:
        return QTextCodec::codecForName("GB18030");
    case ContentEncoding::Utf8:
    case ContentEncoding::Utf8WithReplacements:
        break;
    }
    return QTextCodec::codecForName("UTF-8");
}

bool isUtf8(const QByteArray &line)
{
    // In pieces, so that a whole list is not held twice over as UTF-16 while it is checked.
    constexpr int piece = 1 << 16;
    QTextCodec *const codec = codecFor(ContentEncoding::Utf8);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    for (int from = 0; from < line.size() && state.invalidChars == 0; from += piece)
        codec->toUnicode(line.constData() + from, std::min(piece, line.size() - from), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Whether `line` is made of GB18030's one-, two- and four-byte sequences. Qt's codec does not
// count what it replaces, so the structure is checked here.
bool isGb18030(const QByteArray &line)
{
    const auto byte = [&line](int index) {
        return index < line.size() ? static_cast<unsigned char>(line[index]) : 0;
    };
    const auto in = [](unsigned char value, unsigned char low, unsigned char high) {
        return value >= low && value <= high;
    };
    for (int index = 0; index < line.size();) {
        const unsigned char lead = byte(index);
        if (lead < 0x80) {
            index += 1;
        } else if (!in(lead, 0x81, 0xFE)) {
            return false;
        } else if (in(byte(index + 1), 0x40, 0x7E) || in(byte(index + 1), 0x80, 0xFE)) {
            index += 2;
        } else if (in(byte(index + 1), 0x30, 0x39) && in(byte(index + 2), 0x81, 0xFE) &&
                   in(byte(index + 3), 0x30, 0x39)) {
            index += 4;
        } else {
            return false;
        }
    }
    return true;
}

// UTF-8 when every line read is UTF-8, else GB18030 when every one is that.
ContentEncoding encodingOf(const CardLines &lines)
{
    const auto all = [&lines](bool (*valid)(const QByteArray &)) {
        return std::all_of(lines.first.begin(), lines.first.end(), valid) && valid(lines.last);
    };
    if (all(isUtf8))
        return ContentEncoding::Utf8;
    if (all(isGb18030))
        return ContentEncoding::Gb18030;
    return ContentEncoding::Utf8WithReplacements;
}

} // namespace

InputResult<CardLines> readCardLines(QIODevice &content, std::size_t kept)
{
    // UTF-16 breaks lines with two bytes, so it is split after being turned into UTF-8.
    const ContentEncoding utf16 = byteOrder(content.peek(2));
    QTextCodec *const toUtf8 = utf16 == ContentEncoding::Utf8 ? nullptr : codecFor(utf16);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader); // a code unit may span two chunks
    QString highSurrogate; // the first half of a pair that spans two chunks
    LineSplitter splitter(kept);
    const auto feedUtf16 = [&](QString text) {
        const QByteArray utf8 = text.toUtf8();
        return splitter.feed(utf8.constData(), utf8.constData() + utf8.size());
    };
    char chunk[1 << 16];
    for (bool needed = true; needed;) {
        const qint64 got = content.read(chunk, sizeof chunk);
        if (got < 0)
            return CardProblem::Unreadable;
        if (got == 0) {
            if (!highSurrogate.isEmpty())
                feedUtf16(highSurrogate); // alone, it becomes a replacement character
            break;
        }
        if (toUtf8) {
            QString text = highSurrogate + toUtf8->toUnicode(chunk, int(got), &state);
            highSurrogate.clear();
            if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
                highSurrogate = text.right(1);
                text.chop(1);
            }
            needed = feedUtf16(std::move(text));
        } else {
            needed = splitter.feed(chunk, chunk + got);
        }
    }
    if (splitter.stoppedInALongLine())
        return CardProblem::LineTooLong;
    CardLines lines = splitter.finish();
    lines.encoding = toUtf8 ? utf16 : encodingOf(lines);
    return lines;
}

QString decodeCardLine(const QByteArray &line, ContentEncoding encoding)
{
    // Lines of UTF-16 content were kept as UTF-8.
    QTextCodec *const codec =
        codecFor(encoding == ContentEncoding::Gb18030 ? encoding : ContentEncoding::Utf8);
    // A stateless decode would swallow a leading byte-order mark; the card keeps it.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->toUnicode(line.constData(), line.size(), &state);
}

ContentEncoding textEncoding(const QByteArray &text)
{
    const ContentEncoding utf16 = byteOrder(text.left(2));
    if (utf16 != ContentEncoding::Utf8)
        return utf16;
    if (isUtf8(text))
        return ContentEncoding::Utf8;
    return isGb18030(text) ? ContentEncoding::Gb18030 : ContentEncoding::Utf8WithReplacements;
}

QByteArray utf16AsUtf8(const QByteArray &text, ContentEncoding encoding)
{
    constexpr int piece = 1 << 16;
    QTextCodec *const codec = codecFor(encoding);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QByteArray utf8;
    QString highSurrogate; // the first half of a pair that spans two pieces
    for (int from = 2; from < text.size(); from += piece) {
        QString part =
            highSurrogate +
            codec->toUnicode(text.constData() + from, std::min(piece, text.size() - from), &state);
        highSurrogate.clear();
        if (!part.isEmpty() && part.at(part.size() - 1).isHighSurrogate()) {
            highSurrogate = part.right(1);
            part.chop(1);
        }
        utf8 += part.toUtf8();
    }
    return utf8 + highSurrogate.toUtf8();
}
