// SPDX-License-Identifier: MIT
#include "cli/personalcontent.h"

#include "cli/placeholders.h"

#include <QTextCodec>

#include <algorithm>

namespace {

// GB18030 content keeps its encoding; every other is held as UTF-8.
QByteArray inContentEncoding(const QString &value, ContentEncoding encoding)
{
    // The codec is needed only for GB18030; UTF-8 content takes the direct conversion.
    if (encoding == ContentEncoding::Gb18030)
        return QTextCodec::codecForName("GB18030")->fromUnicode(value);
    return value.toUtf8();
}

} // namespace

CardLines personalLines(CardLines lines, const QStringList &columns, const QStringList &fields,
                        qint64 number)
{
    // Keys arrive as bytes of the content and are decoded first, since the column names they are
    // compared with are QStrings.
    const auto value = [&](const QByteArray &key) -> std::optional<QByteArray> {
        const QString name = decodeCardLine(key, lines.encoding);
        // Tested before the columns, so {n} stays the recipient's number even when a column is
        // called "n".
        if (name == placeholder::number)
            return QByteArray::number(number);
        const int column = int(columns.indexOf(name));
        // An unknown key, or a column this row has no field for, gives no value, and the
        // placeholder then stays in the line as written.
        if (column < 0 || column >= fields.size())
            return std::nullopt;
        return inContentEncoding(fields.at(column), lines.encoding);
    };
    for (QByteArray &line : lines.first)
        line = fillPlaceholders(line, value);
    lines.last = fillPlaceholders(lines.last, value);
    return lines;
}

bool isPersonal(const CardLines &lines, const QStringList &columns)
{
    // {n} is no column but differs from card to card, so it makes the content personal too.
    const QStringList keys = QStringList(columns) << placeholder::number;
    const auto holds = [&](const QByteArray &line) {
        return placeholderCount(decodeCardLine(line, lines.encoding), keys) > 0;
    };
    return std::any_of(lines.first.begin(), lines.first.end(), holds) || holds(lines.last);
}
