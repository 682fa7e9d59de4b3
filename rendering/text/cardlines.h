// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// How the bytes of a card content file were read.
enum class ContentEncoding
{
    Utf8,
    Utf16LittleEndian,    // recognised by its byte-order mark
    Utf16BigEndian,       // recognised by its byte-order mark
    Gb18030,              // not valid UTF-8, but valid GB18030
    Utf8WithReplacements, // valid as neither: read as UTF-8, malformed sequences as U+FFFD
};

// The lines of a card content file, split at every LF, CR LF and lone CR, but read no further
// than needed: a card of a million lines shows a few dozen. Nothing is trimmed; there is always
// at least one line, and a break at the very end gives a final empty line. `first` holds the
// first min(kept, count) lines. When the content has at most kept + 1 lines, `count` is their
// number and `last` the last one; past that, `more` is set and the rest is not even read. Only
// the first bytes of a very long line are kept, as many as can ever show. UTF-16 content is held
// as UTF-8; the encoding is decided by the lines read.
struct CardLines
{
    std::vector<QByteArray> first;
    QByteArray last;
    std::size_t count = 0;
    bool more = false;
    ContentEncoding encoding = ContentEncoding::Utf8;
};

// Reading stops, and fails, once a line runs on for this many bytes without a break: what comes
// after it, which decides the lines that follow, could only be found by reading on to the end of
// a file of any size, and no more than its first 4 MiB can ever show.
constexpr qint64 longestReadLine = qint64(1) << 26;

// The lines of `content`; Unreadable when reading fails, LineTooLong past longestReadLine.
InputResult<CardLines> readCardLines(QIODevice &content, std::size_t kept);

// Decodes one line of content read as `encoding`, keeping a byte-order mark and turning each
// malformed sequence into U+FFFD.
QString decodeCardLine(const QByteArray &line, ContentEncoding encoding = ContentEncoding::Utf8);

// How a whole text such as a recipient list is read, decided as for content: UTF-16 after its
// byte-order mark, else UTF-8, else GB18030, else UTF-8 with replacements.
ContentEncoding textEncoding(const QByteArray &text);

// A UTF-16 text, its byte-order mark first, as UTF-8 without the mark; an odd last byte and
// unpaired surrogates become U+FFFD.
QByteArray utf16AsUtf8(const QByteArray &text, ContentEncoding encoding);
