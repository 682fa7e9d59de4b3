// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"
#include "rendering/text/cardlines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How a recipient list is laid out.
enum class ListFormat
{
    Lines, // one name a line
    Csv,   // a header naming the columns, then a row per recipient, RFC 4180
    Tsv,   // the same with tabs
};

// The format named on the command line: "lines", "csv" or "tsv".
std::optional<ListFormat> listFormatNamed(const QString &name);

// The format a list's file name suggests: CSV or TSV by extension, else lines.
ListFormat listFormatOf(const QString &path);

// One recipient: the fields in the order of the list's columns, their number in the whole list
// (from 1) and where their row starts in the list's text.
struct Recipient
{
    QStringList fields;
    qint64 number = 0;
    int start = 0;
};

// A recipient list held as its text and where each row starts, so a list takes little more
// memory than its bytes: a row is decoded only when asked for. UTF-8, UTF-16 after a byte-order
// mark or GB18030, decided as for content. Every value is NFC, without spaces around it, line
// breaks or a byte-order mark, and empty when it held only invisible characters; rows left
// without a value are skipped. Lives as long as the run.
class RecipientList
{
public:
    // Nothing when the list has no recipient; a CSV or TSV list needs a header and a row.
    static std::optional<RecipientList> fromBytes(QByteArray bytes, ListFormat format);

    // The placeholder keys of the columns: "name" alone for plain lines.
    const QStringList &columns() const { return columnKeys; }
    ContentEncoding encoding() const { return textEncoding; }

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

    QByteArray text; // UTF-8 for UTF-16 lists, else the bytes as read
    ContentEncoding textEncoding = ContentEncoding::Utf8;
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
