// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"
#include "rendering/text/textencoding.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// The lines of a card content file, split at every LF, CR LF and lone CR, but read no further
// than needed: a card of a million lines shows a few dozen. Nothing is trimmed; there is always
// at least one line, and a break at the very end gives a final empty line. `first` holds the
// first min(kept, count) lines. When the content has at most kept + 1 lines, `count` is their
// number and `last` the last one; past that, `more` is set and the rest is not even read. Only
// the first bytes of a very long line are kept, as many as can ever show. Lines are held as UTF-8
// whatever the content's encoding, which is decided by the lines read (chooseEncoding), so that a
// brace is a brace and never the second byte of a character.
struct CardLines
{
    std::vector<QByteArray> first;
    QByteArray last;
    std::size_t count = 0;
    bool more = false;
    TextEncoding encoding;
};

// Reading stops, and fails, once a line runs on for this many bytes without a break: what comes
// after it, which decides the lines that follow, could only be found by reading on to the end of
// a file of any size, and no more than its first 4 MiB can ever show.
constexpr qint64 longestReadLine = qint64(1) << 26;

// Reads the content as `named` when given (the user's --encoding), else as its byte-order mark
// or its bytes say. Unreadable when reading fails, LineTooLong past longestReadLine.
InputResult<CardLines> readCardLines(QIODevice &content, std::size_t kept,
                                     const std::optional<QByteArray> &named = std::nullopt);

// Decodes one line as readCardLines holds it, keeping a byte-order mark.
QString decodeCardLine(const QByteArray &line);
