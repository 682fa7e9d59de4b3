// SPDX-License-Identifier: MIT
#include "cli/listrecords.h"

#include <cstring>

namespace {

// Splits the raw bytes of a list into records, one for each call of readRecord(). The returned
// position is the `from` of the next call, so a caller walks the text until that position reaches
// its size. The caller owns the fields and the fault, which are reset at the start of each call,
// and nothing else is carried over.
bool onlySpaces(const QByteArray &field)
{
    for (const char c : field)
        if (c != ' ')
            return false;
    return true;
}

bool endsField(char c, char separator)
{
    return c == separator || c == '\n' || c == '\r';
}

} // namespace

// A call with `from` at the text's size still yields one empty field, so the check for the end
// belongs before the call.
int readRecord(const QByteArray &text, int from, char separator, std::vector<QByteArray> &fields,
               RecordFault &fault)
{
    fields.clear();
    fault = {};
    const char *const bytes = text.constData();
    const int size = text.size();
    QByteArray field;
    int fieldStart = from;
    int at = from;
    // The first fault of the row is the one told.
    const auto note = [&](RecordFault::Kind kind) {
        if (fault.kind == RecordFault::Kind::None)
            fault = {kind, fieldStart};
    };
    while (at < size) {
        const char c = bytes[at];
        if (separator != 0 && c == '"') {
            // Spaces before an opening quote are dropped. In x"a" the field already holds x, so
            // the quote is kept as text and noted as stray.
            if (!onlySpaces(field)) {
                note(RecordFault::Kind::StrayQuote);
                field += c;
                ++at;
                continue;
            }
            // Quoted: everything up to the closing quote, a doubled quote standing for one.
            field.clear();
            ++at;
            bool closed = false;
            while (at < size) {
                const auto *quote =
                    static_cast<const char *>(std::memchr(bytes + at, '"', std::size_t(size - at)));
                const int end = quote ? int(quote - bytes) : size;
                field.append(bytes + at, end - at);
                at = end + 1;
                closed = quote != nullptr;
                // A quote directly after this one makes a doubled quote: "a""b" appends a, then
                // one quote, then goes on to b.
                if (at >= size || bytes[at] != '"')
                    break;
                field += '"';
                ++at;
            }
            if (!closed) {
                note(RecordFault::Kind::UnclosedQuote);
                fields.push_back(field);
                return size;
            }
            // Only spaces may stand between the closing quote and the field's end.
            while (at < size && bytes[at] == ' ')
                ++at;
            if (at < size && !endsField(bytes[at], separator))
                note(RecordFault::Kind::StrayQuote);
            continue;
        }
        if (separator != 0 && c == separator) {
            fields.push_back(field);
            field.clear();
            ++at;
            fieldStart = at;
            continue;
        }
        if (c == '\n' || c == '\r') {
            // CR LF is stepped over as one break: for "a\r\nb" read from 0 the result is 3.
            // Stepping over the CR alone would turn the LF into an empty record.
            at += (c == '\r' && at + 1 < size && bytes[at + 1] == '\n') ? 2 : 1;
            fields.push_back(field);
            return at;
        }
        field += c;
        ++at;
    }
    fields.push_back(field);
    return size;
}
