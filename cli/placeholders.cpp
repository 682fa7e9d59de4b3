// SPDX-License-Identifier: MIT
#include "cli/placeholders.h"

namespace {

template <typename Text, typename Char>
Text fill(const Text &text, Char open, Char close,
          const std::function<std::optional<Text>(const Text &)> &value)
{
    Text filled;
    filled.reserve(text.size());
    int from = 0;
    while (from < text.size()) {
        const int start = text.indexOf(open, from);
        const int end = start < 0 ? -1 : text.indexOf(close, start + 1);
        if (end < 0)
            break;
        const std::optional<Text> replacement = value(text.mid(start + 1, end - start - 1));
        if (replacement) {
            filled += text.mid(from, start - from);
            filled += *replacement;
            from = end + 1;
        } else {
            // The next brace may open a placeholder of its own, as in "{{name}".
            filled += text.mid(from, start + 1 - from);
            from = start + 1;
        }
    }
    filled += text.mid(from);
    return filled;
}

} // namespace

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

int placeholderCount(const QString &text, const QStringList &keys)
{
    int count = 0;
    fillPlaceholders(text, [&](const QString &key) -> std::optional<QString> {
        if (!keys.contains(key))
            return std::nullopt;
        ++count;
        return QString();
    });
    return count;
}
