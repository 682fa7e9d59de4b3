// SPDX-License-Identifier: MIT
#include "cli/listrecords.h"

#include <cstring>

namespace {

// Cuts a list's raw bytes into records, one per call, with the returned offset serving as `from`
// of the next call. readRecord gathers bytes into a field until a separator or a line end closes
// it. onlySpaces tells whether a quote still stands at the start of its field.
bool onlySpaces(const QByteArray &field)
{
    for (const char c : field)
        if (c != ' ')
            return false;
    return true;
}

} // namespace

int readRecord(const QByteArray &text, int from, char separator, std::vector<QByteArray> &fields)
{
    fields.clear();
    const char *const bytes = text.constData();
    const int size = text.size();
    QByteArray field;
    bool quoted = false;
    int at = from;
    while (at < size) {
        const char c = bytes[at];
        // Spaces before the opening quote are dropped, while a quote inside a field, as in a"b, is
        // an ordinary byte. `quoted` keeps a second quote from reopening the field after "" has
        // left it empty.
        if (separator != 0 && c == '"' && !quoted && onlySpaces(field)) {
            // Quoted: everything up to the closing quote, a doubled quote standing for one.
            field.clear();
            quoted = true;
            ++at;
            while (at < size) {
                const auto *quote =
                    static_cast<const char *>(std::memchr(bytes + at, '"', std::size_t(size - at)));
                // Without a closing quote `end` is the text's size and `at` lands one past it, so
                // the bounds check below must come before the byte is read.
                const int end = quote ? int(quote - bytes) : size;
                field.append(bytes + at, end - at);
                at = end + 1;
                if (at >= size || bytes[at] != '"')
                    break;
                field += '"';
                ++at;
            }
            continue;
        }
        if (separator != 0 && c == separator) {
            fields.push_back(field);
            field.clear();
            quoted = false;
            ++at;
            continue;
        }
        if (c == '\n' || c == '\r') {
            // CR LF is stepped over as one break; otherwise each such line would be followed by an
            // empty record.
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
