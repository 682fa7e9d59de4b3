#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// Where one line of a card content file lies in the file's bytes, its break excluded.
struct LineSpan
{
    std::size_t begin;
    std::size_t length;
};

// The lines of a card content file, split at every LF, CR LF and lone CR, but no further than
// needed: a card of a million lines shows a few dozen. Nothing is trimmed; there is always at
// least one line, and a break at the very end gives a final empty line. `first` holds the first
// min(kept, count) lines. When the content has at most kept + 1 lines, `count` is their number and
// `last` the last one; past that, `more` is set and the rest is not even read.
struct CardLineSample
{
    std::vector<LineSpan> first;
    LineSpan last{0, 0};
    std::size_t count = 0;
    bool more = false;
};
CardLineSample sampleCardLines(const unsigned char *bytes, std::size_t size, std::size_t kept);

// Decodes one line as UTF-8, keeping a byte-order mark and turning each malformed sequence into
// U+FFFD.
QString decodeCardLine(const unsigned char *bytes, LineSpan line);
