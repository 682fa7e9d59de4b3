// SPDX-License-Identifier: MIT
#include "cli/cardfilenames.h"

#include "cli/placeholders.h"
#include "rendering/output/cardwriter.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The start of `text` that takes at most `bytes` bytes of UTF-8, ending between characters.
QString utf8Prefix(const QString &text, int bytes)
{
    // A UTF-16 code unit takes at most three bytes of UTF-8.
    if (text.size() * 3 <= bytes || text.toUtf8().size() <= bytes)
        return text;
    int used = 0;
    int end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                          text.at(end + 1).isLowSurrogate();
        const int length = pair ? 2 : 1;
        const int size = text.mid(end, length).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        end += length;
    }
    return text.left(end);
}

bool isBidiControl(QChar c)
{
    const char16_t unit = c.unicode();
    return unit == 0x061C || unit == 0x200E || unit == 0x200F ||
           (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

bool isForbiddenOnWindows(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c);
}

bool isDeviceName(QStringView name)
{
    const auto starts = [&](QStringView device) {
        return name.left(3).compare(device, Qt::CaseInsensitive) == 0;
    };
    if (name.size() == 3)
        return starts(u"CON") || starts(u"PRN") || starts(u"AUX") || starts(u"NUL");
    // Windows takes the superscript digits for digits here too.
    return name.size() == 4 && (starts(u"COM") || starts(u"LPT")) &&
           QStringView(u"0123456789\u00B9\u00B2\u00B3").contains(name.at(3));
}

QString numbered(qint64 number, int width)
{
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

} // namespace

QString safeFileName(const QString &value, int longest)
{
    QString safe;
    safe.reserve(std::min(int(value.size()), longest));
    for (const QChar c : value) {
        if (safe.size() == longest)
            break;
        if (isBidiControl(c))
            continue;
        safe +=
            c == QLatin1Char('/') || c.category() == QChar::Other_Control ? QLatin1Char('_') : c;
    }
    // A pair cut in two would be a character of its own.
    if (safe.size() == longest && !safe.isEmpty() && safe.at(safe.size() - 1).isHighSurrogate())
        safe.chop(1);
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe.fill(QLatin1Char('_'));
    return safe;
}

QString portableFileName(const QString &fileName)
{
    QString portable = fileName;
    for (QChar &c : portable)
        if (isForbiddenOnWindows(c))
            c = QLatin1Char('_');
    // Windows drops the dots and spaces at a name's end.
    const auto isDotOrSpace = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char(' ');
    };
    for (int last = portable.size() - 1; last >= 0 && isDotOrSpace(portable.at(last)); --last)
        portable[last] = QLatin1Char('_');

    const int dot = portable.indexOf(QLatin1Char('.'));
    int stemEnd = dot < 0 ? portable.size() : dot;
    while (stemEnd > 0 && portable.at(stemEnd - 1) == QLatin1Char(' '))
        --stemEnd;
    if (isDeviceName(QStringView(portable).left(stemEnd)))
        portable.insert(stemEnd, QLatin1Char('_'));
    return portable;
}

bool namesAFolder(const QString &pattern, const QStringList &keys)
{
    const int lastSlash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = pattern.left(std::max(lastSlash, 0));
    return placeholderCount(folder, QStringList(keys) << placeholder::number) > 0;
}

CardFileNames::CardFileNames(const QString &pattern, const QStringList &columns, qint64 total)
    : folder(pattern.left(pattern.lastIndexOf(QLatin1Char('/')) + 1)),
      fileName(pattern.mid(pattern.lastIndexOf(QLatin1Char('/')) + 1)), columns(columns),
      width(int(QString::number(total).size()))
{
    // {n} always takes the same room; the values share what is left.
    const QString fixed = fillPlaceholders(fileName, [&](const QString &key) {
        if (key == placeholder::number)
            return std::optional<QString>(numbered(total, width));
        return columns.contains(key) ? std::optional<QString>(QString()) : std::nullopt;
    });
    const int values = std::max(1, placeholderCount(fileName, columns));
    valueRoom = std::max(1, (longestCardFileName() - int(fixed.toUtf8().size())) / values);
}

QString CardFileNames::path(const Recipient &recipient) const
{
    const QString file =
        fillPlaceholders(fileName, [&](const QString &key) -> std::optional<QString> {
            // A column named n is not the number.
            if (key == placeholder::number)
                return numbered(recipient.number, width);
            const int column = int(columns.indexOf(key));
            if (column < 0)
                return std::nullopt;
            // A UTF-16 unit takes at least a byte, so no more units than bytes can fit.
            return utf8Prefix(safeFileName(recipient.fields.at(column), valueRoom), valueRoom);
        });
    // The pattern's own text counts too: "{name}." would end in a dot for everyone.
    return folder + portableFileName(file);
}

bool CardFileNames::extensionVaries() const
{
    return fileName.lastIndexOf(QLatin1Char('}')) > fileName.lastIndexOf(QLatin1Char('.'));
}

std::optional<SharedCardPath> sharedCardFile(const RecipientList &list, const CardFileNames &names,
                                             NameMatch match)
{
    // The name the file system would look up for a path.
    const auto key = [match](const QString &path) {
        // Upper case first: file systems that compare upper-cased names take "ı" and "i" as
        // one, which case folding alone keeps apart.
        return match == NameMatch::Exact ? path
                                         : path.normalized(QString::NormalizationForm_C)
                                               .toUpper()
                                               .toCaseFolded()
                                               .normalized(QString::NormalizationForm_C);
    };
    // A hash per card, not its path: a long list would otherwise take many times its own size.
    std::vector<uint> hashes;
    hashes.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index)
        hashes.push_back(qHash(key(names.path(list.at(index)))));
    std::sort(hashes.begin(), hashes.end());
    QSet<uint> shared;
    for (std::size_t index = 1; index < hashes.size(); ++index)
        if (hashes[index] == hashes[index - 1])
            shared.insert(hashes[index]);
    hashes = std::vector<uint>();
    if (shared.isEmpty())
        return std::nullopt;

    // Equal hashes, perhaps equal paths: only those are compared.
    struct Taker
    {
        int start; // where its row starts
        QString path;
    };
    QHash<QString, Taker> taken; // by key
    for (std::size_t index = 0; index < list.size(); ++index) {
        const Recipient recipient = list.at(index);
        const QString path = names.path(recipient);
        const QString name = key(path);
        if (!shared.contains(qHash(name)))
            continue;
        const auto earlier = taken.constFind(name);
        if (earlier != taken.constEnd())
            return SharedCardPath{list.lineAt(earlier->start), list.lineAt(recipient.start),
                                  earlier->path, path};
        taken.insert(name, {recipient.start, path});
    }
    return std::nullopt;
}
