// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The placeholders of the content and of the output pattern, written {key}: {n} is the
// recipient's number in the list, every other key a column of the list, {name} the only one of a
// list of plain names. {{ and }} stand for a brace of their own.
namespace placeholder {
inline const QString number = QStringLiteral("n");
inline const QString name = QStringLiteral("name");
} // namespace placeholder

// `key` as it is written: {key}.
QString placeholderText(const QString &key);

// `text` with every {key} for which `value` gives a value replaced by it, in one pass, so a value
// that itself holds a placeholder stays as it is, and {{ and }} as single braces. A {key} without
// a value and a brace that opens or closes nothing stay as they are. The bytes are UTF-8, in which
// a brace is never part of another character.
QString fillPlaceholders(const QString &text,
                         const std::function<std::optional<QString>(const QString &)> &value);
QByteArray
fillPlaceholders(const QByteArray &text,
                 const std::function<std::optional<QByteArray>(const QByteArray &)> &value);

// The keys of the placeholders that stand in `text`, each once, in the order they first stand.
QStringList placeholderKeys(const QString &text);

// The keys of `text`'s placeholders that are neither {n} nor one of `columns`.
QStringList unknownPlaceholders(const QString &text, const QStringList &columns);

// How many times the placeholders of `keys` stand in `text`.
int placeholderCount(const QString &text, const QStringList &keys);
