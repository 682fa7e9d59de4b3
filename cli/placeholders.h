// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The placeholders of the content and of the output pattern, written {key}: {n} is the
// recipient's number in the list, every other key a column of the list, {name} the only one of a
// list of plain names.
namespace placeholder {
inline const QString number = QStringLiteral("n");
inline const QString name = QStringLiteral("name");
} // namespace placeholder

// `text` with every {key} for which `value` gives a value replaced by it, in one pass, so a value
// that itself holds a placeholder stays as it is; other braces are left alone.
QString fillPlaceholders(const QString &text,
                         const std::function<std::optional<QString>(const QString &)> &value);
QByteArray
fillPlaceholders(const QByteArray &text,
                 const std::function<std::optional<QByteArray>(const QByteArray &)> &value);

// How many times the placeholders of `keys` stand in `text`.
int placeholderCount(const QString &text, const QStringList &keys);
