// SPDX-License-Identifier: MIT
#include "cli/placeholders.h"

namespace {

// Scans a text once for {key} placeholders, as QString or as bytes, and asks a callback for each
// key's value. Filling, listing and counting share this scan, so they agree on which braces make a
// placeholder. Listing and counting gather their answer in the callback and drop the filled text.
template <typename Text, typename Char>
Text fill(const Text &text, Char open, Char close,
          const std::function<std::optional<Text>(const Text &)> &value)
{
    Text filled;
    filled.reserve(text.size());
    int at = 0;
    while (at < text.size()) {
        const auto c = text.at(at);
        // Pairs are taken from the left before a placeholder is looked for: {{{n} gives one brace,
        // then the value of n.
        const bool doubled = at + 1 < text.size() && text.at(at + 1) == c;
        if ((c == open || c == close) && doubled) {
            filled += c;
            at += 2;
            continue;
        }
        if (c == open) {
            // In {a{n} the next opening brace, at 2, comes before the closing one, at 4, so {a is
            // copied and {n} is filled.
            const int end = text.indexOf(close, at + 1);
            const int nextOpen = text.indexOf(open, at + 1);
            // A brace another opens before it closes is a brace of the text.
            if (end > 0 && (nextOpen < 0 || nextOpen > end)) {
                const std::optional<Text> replacement = value(text.mid(at + 1, end - at - 1));
                filled += replacement ? *replacement : text.mid(at, end + 1 - at);
                // Going on behind the closing brace keeps the value itself from being scanned.
                at = end + 1;
                continue;
            }
        }
        filled += c;
        ++at;
    }
    return filled;
}

} // namespace

QString placeholderText(const QString &key)
{
    return QLatin1Char('{') + key + QLatin1Char('}');
}

QString fillPlaceholders(const QString &text,
                         const std::function<std::optional<QString>(const QString &)> &value)
{
    return fill(text, QLatin1Char('{'), QLatin1Char('}'), value);
}

QByteArray
fillPlaceholders(const QByteArray &text,
                 const std::function<std::optional<QByteArray>(const QByteArray &)> &value)
{
    return fill(text, '{', '}', value);
}

QStringList placeholderKeys(const QString &text)
{
    QStringList keys;
    fillPlaceholders(text, [&](const QString &key) -> std::optional<QString> {
        if (!keys.contains(key))
            keys << key;
        return std::nullopt;
    });
    return keys;
}

QStringList unknownPlaceholders(const QString &text, const QStringList &columns)
{
    QStringList unknown;
    for (const QString &key : placeholderKeys(text))
        if (key != placeholder::number && !columns.contains(key))
            unknown << key;
    return unknown;
}

int placeholderCount(const QString &text, const QStringList &keys)
{
    int count = 0;
    // Each placeholder met calls back, so {n}{n} counts 2 for the key n, and {{n}} counts 0.
    fillPlaceholders(text, [&](const QString &key) -> std::optional<QString> {
        if (!keys.contains(key))
            return std::nullopt;
        ++count;
        return QString();
    });
    return count;
}
