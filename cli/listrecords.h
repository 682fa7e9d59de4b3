// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <vector>

// What makes a record of a list unreadable as CSV.
struct RecordFault
{
    enum class Kind
    {
        None,
        UnclosedQuote, // a quoted field that runs to the end of the text
        StrayQuote,    // a quote inside an unquoted field, or text after a closing quote
    };
    Kind kind = Kind::None;
    int at = 0; // the byte of the text where the faulty field starts
};

// Reads the record of a list's text that starts at byte `from` into `fields` and returns where the
// next one starts. With a `separator` (',', ';' or '\t') a record is a CSV or TSV row: fields split
// at the separator, a field in double quotes may hold separators, line breaks and doubled quotes.
// Without one (0) a record is a line, its one field taken as it stands. Records end at LF, CR LF
// or a lone CR outside quotes, or at the end of the text. A row that breaks the rules of quoting
// sets `fault`; its fields are then as far as they could be read. LF, CR, '"', ',', ';' and tab
// are single bytes in UTF-8 and in every legacy encoding a list is read in, never part of another
// character, so the text is split before it is decoded.
int readRecord(const QByteArray &text, int from, char separator, std::vector<QByteArray> &fields,
               RecordFault &fault);
