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

// Splits content at every LF, CR LF and lone CR. Nothing is trimmed; there is always at least one
// line, and a break at the very end gives a final empty line.
std::vector<LineSpan> splitCardLines(const unsigned char *bytes, std::size_t size);

// The lines of splitCardLines without keeping them all: the first `kept`, the last and how many
// there are. A card of a million lines shows a few dozen.
struct CardLineSample
{
    std::vector<LineSpan> first; // the first min(kept, count) lines
    LineSpan last{0, 0};
    std::size_t count = 0;
};
CardLineSample sampleCardLines(const unsigned char *bytes, std::size_t size, std::size_t kept);

// Decodes one line as UTF-8, keeping a byte-order mark and turning each malformed sequence into
// U+FFFD.
QString decodeCardLine(const unsigned char *bytes, LineSpan line);
