// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"
#include "rendering/text/textencoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextCodec>

#include <optional>
#include <vector>

// How a recipient list is laid out.
enum class ListFormat
{
    Lines, // one name a line
    Csv,   // a header naming the columns, then a row per recipient, RFC 4180; the header's
           // delimiter, comma, semicolon or tab, is the list's
    Tsv,   // the same, tabs unless the header says otherwise
    // One name a line, unless the first line holds two or more column names between tabs, as a
    // spreadsheet's "Unicode Text" does: then a table, as Tsv.
    LinesOrTable,
};

// The format named on the command line: "lines", "csv" or "tsv".
std::optional<ListFormat> listFormatNamed(const QString &name);

// The format a list's file name suggests: CSV or TSV by extension, else lines or a table.
ListFormat listFormatOf(const QString &path);

// Why a list cannot be used: it would make wrong cards or leave recipients out.
struct ListProblem
{
    enum class Kind
    {
        NoNames,
        UnclosedQuote,       // a quoted field runs to the end of the list
        StrayQuote,          // a quote inside an unquoted field, or text after a closing one
        TooManyFields,       // a row with more values than the header has columns
        EmptyColumnName,     // a column of the header without a name
        DuplicateColumnName, // two columns of the same name
        UnusableColumnName,  // a name that cannot be written as a placeholder, or is {n}'s
    };
    Kind kind = Kind::NoNames;
    qint64 line = 0; // of the list's file, from 1
    QString column;  // the column's name, or its number from 1 when it has none
    int fields = 0;  // TooManyFields: the row's values, and the header's columns
    int columns = 0;
};

// One recipient: the fields in the order of the list's columns, their number in the whole list
// (from 1) and where their row starts in the list's text.
struct Recipient
{
    QStringList fields;
    qint64 number = 0;
    int start = 0;
};

// A recipient list held as its text and where each row starts, so a list takes little more
// memory than its bytes: a row is decoded only when asked for. Read in the encoding named, else
// UTF-16 after a byte-order mark, else UTF-8 or the legacy encoding it looks like, as content is
// (chooseEncoding). Every value is NFC, without spaces around it, line
// breaks or a byte-order mark, and empty when it held only invisible characters; rows left
// without a value are skipped. Lives as long as the run.
class RecipientList
{
public:
    // A CSV or TSV list needs a header and a row. Every row is checked, so that no recipient is
    // lost to a stray quote or a row out of line with the header.
    static Result<RecipientList, ListProblem>
    fromBytes(QByteArray bytes, ListFormat format,
              const std::optional<QByteArray> &encoding = std::nullopt);

    // The placeholder keys of the columns: "name" alone for plain lines.
    const QStringList &columns() const { return columnKeys; }
    const TextEncoding &encoding() const { return textEncoding; }

    // Recipients held, and all of the list, which the numbers count.
    std::size_t size() const { return starts.size(); }
    qint64 total() const { return listTotal; }
    Recipient at(std::size_t index) const;

    // Keeps only the rows whose index in the whole list, from 0, leaves `index` when divided by
    // `count`; their numbers stay those of the whole list.
    void keepShard(int index, int count);

    // The line of the file a row starting at byte `start` of the text starts on, from 1.
    qint64 lineAt(int start) const;

private:
    RecipientList() = default;
    std::vector<QByteArray> recordAt(int start) const;
    QStringList valuesOf(const std::vector<QByteArray> &record) const;
    std::optional<ListProblem> readHeader(int &at, ListFormat format);
    std::optional<ListProblem> readRows(int at);

    QByteArray text; // UTF-8 for wide lists, else the bytes as read
    TextEncoding textEncoding;
    QTextCodec *codec = nullptr; // Qt's, for lists in a legacy encoding
    char separator = 0;
    QStringList columnKeys;
    std::vector<quint32> starts; // lists are at most 256 MiB
    qint64 listTotal = 0;
    qint64 firstNumber = 1; // of the rows held
    qint64 numberStep = 1;
};

// A value of a list as the card and the file name take it: NFC, line breaks as spaces, no
// byte-order mark, no spaces around it, and empty when only invisible characters remain.
QString cleanValue(QString value);
