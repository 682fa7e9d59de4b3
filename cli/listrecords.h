// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <vector>

// Reads the record of a list's text that starts at byte `from` into `fields` and returns where the
// next one starts. With a `separator` (',' or '\t') a record is a CSV or TSV row: fields split at
// the separator, a field in double quotes may hold separators, line breaks and doubled quotes.
// Without one (0) a record is a line, its one field taken as it stands. Records end at LF, CR LF
// or a lone CR outside quotes, or at the end of the text; an unclosed quote runs to the end.
// LF, CR, '"', ',' and tab are single bytes in UTF-8 and GB18030 alike, never part of another
// character, so the text is split before it is decoded.
int readRecord(const QByteArray &text, int from, char separator, std::vector<QByteArray> &fields);
