// SPDX-License-Identifier: MIT
#include "cli/personalcontent.h"

#include "cli/placeholders.h"

#include <algorithm>

namespace {

// Fills the placeholders in a card's lines for one recipient, and tells which keys match no column
// and whether the lines hold a placeholder at all. The lines come as a list, `first`, and one
// more, `last`, so each function here has to cover both.
template <typename Each> void forEachLine(const CardLines &lines, Each each)
{
    for (const QByteArray &line : lines.first)
        each(line);
    each(lines.last);
}

} // namespace

CardLines personalLines(CardLines lines, const QStringList &columns, const QStringList &fields,
                        qint64 number)
{
    const auto value = [&](const QByteArray &key) -> std::optional<QByteArray> {
        const QString name = QString::fromUtf8(key);
        // Tested before the columns, so {n} stays the number even if a column is called n.
        if (name == placeholder::number)
            return QByteArray::number(number);
        const int column = int(columns.indexOf(name));
        // A key without a column or a field gets no value, so its placeholder stays as written.
        if (column < 0 || column >= fields.size())
            return std::nullopt;
        return fields.at(column).toUtf8();
    };
    for (QByteArray &line : lines.first)
        line = fillPlaceholders(line, value);
    lines.last = fillPlaceholders(lines.last, value);
    return lines;
}

QStringList unknownPlaceholders(const CardLines &lines, const QStringList &columns)
{
    QStringList unknown;
    forEachLine(lines, [&](const QByteArray &line) {
        // The inner call drops repeats within a line, the test below those between lines.
        for (const QString &key : unknownPlaceholders(decodeCardLine(line), columns))
            if (!unknown.contains(key))
                unknown << key;
    });
    return unknown;
}

bool isPersonal(const CardLines &lines, const QStringList &columns)
{
    const QStringList keys = QStringList(columns) << placeholder::number;
    const auto holds = [&](const QByteArray &line) {
        return placeholderCount(decodeCardLine(line), keys) > 0;
    };
    return std::any_of(lines.first.begin(), lines.first.end(), holds) || holds(lines.last);
}
