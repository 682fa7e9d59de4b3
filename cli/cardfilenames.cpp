// SPDX-License-Identifier: MIT
#include "cli/cardfilenames.h"

#include "cli/placeholders.h"
#include "rendering/output/cardwriter.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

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
    const int lastSlash = fileNameStart(pattern) - 1;
    const QString folder = pattern.left(std::max(lastSlash, 0));
    return placeholderCount(folder, QStringList(keys) << placeholder::number) > 0;
}

bool isNumberedFolderKey(const QString &key)
{
    return key.startsWith(placeholder::number + QLatin1Char('/'));
}

std::optional<qint64> numberedFolderDivisor(const QString &key)
{
    if (!isNumberedFolderKey(key))
        return std::nullopt;
    const QString digits = key.mid(placeholder::number.size() + 1);
    // toLongLong takes signs and spaces too.
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    const qint64 divisor = digits.toLongLong();
    return divisor > 0 ? std::optional<qint64>(divisor) : std::nullopt;
}

QStringList numberedFolderKeys(const QString &pattern)
{
    QStringList keys = placeholderKeys(pattern);
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const QString &key) { return !isNumberedFolderKey(key); }),
               keys.end());
    return keys;
}

int fileNameStart(const QString &pattern)
{
    // The slash of a numbered folder's placeholder parts no folders.
    QString folders = pattern;
    for (const QString &key : numberedFolderKeys(pattern))
        folders.replace(placeholderText(key),
                        QString(placeholderText(key).size(), QLatin1Char('#')));
    return int(folders.lastIndexOf(QLatin1Char('/'))) + 1;
}

CardFileNames::CardFileNames(const QString &pattern, const QStringList &columns, qint64 total)
    : fileName(pattern.mid(fileNameStart(pattern))), columns(columns), total(total),
      width(int(QString::number(total).size()))
{
    // The folders up to the first that holds a numbered folder's placeholder stand as they are.
    const QString folders = pattern.left(fileNameStart(pattern));
    const QStringList numbered = numberedFolderKeys(folders);
    int split = folders.size();
    for (const QString &key : numbered)
        split = std::min(split, int(folders.indexOf(placeholderText(key))));
    split = int(folders.lastIndexOf(QLatin1Char('/'), std::max(split - 1, 0))) + 1;
    if (numbered.isEmpty())
        split = folders.size();
    fixedFolder = folders.left(split);
    numberedFolders = folders.mid(split);

    // {n} and numbered folders always take the same room; the values share what is left.
    const QString fixed = fillPlaceholders(fileName, [&](const QString &key) {
        if (key == placeholder::number || numberedFolderDivisor(key))
            return std::optional<QString>(numberedValue(key, total));
        return columns.contains(key) ? std::optional<QString>(QString()) : std::nullopt;
    });
    const int values = std::max(1, placeholderCount(fileName, columns));
    valueRoom = std::max(1, (longestCardFileName() - int(fixed.toUtf8().size())) / values);
}

QString CardFileNames::numberedValue(const QString &key, qint64 number) const
{
    if (key == placeholder::number)
        return numbered(number, width);
    const qint64 divisor = numberedFolderDivisor(key).value_or(1);
    return numbered(number / divisor, int(QString::number(total / divisor).size()));
}

QString CardFileNames::subfolder(const Recipient &recipient) const
{
    QString folders = fillPlaceholders(numberedFolders, [&](const QString &key) {
        return numberedFolderDivisor(key)
                   ? std::optional<QString>(numberedValue(key, recipient.number))
                   : std::nullopt;
    });
    folders.chop(1);
    return folders;
}

QString CardFileNames::outputFolder() const
{
    if (fixedFolder.isEmpty())
        return QStringLiteral(".");
    return fixedFolder == QLatin1String("/") ? fixedFolder : fixedFolder.chopped(1);
}

QString CardFileNames::path(const Recipient &recipient) const
{
    const QString file =
        fillPlaceholders(fileName, [&](const QString &key) -> std::optional<QString> {
            // A column named n is not the number.
            if (key == placeholder::number || numberedFolderDivisor(key))
                return numberedValue(key, recipient.number);
            const int column = int(columns.indexOf(key));
            if (column < 0)
                return std::nullopt;
            // A UTF-16 unit takes at least a byte, so no more units than bytes can fit.
            return utf8Prefix(safeFileName(recipient.fields.at(column), valueRoom), valueRoom);
        });
    const QString folders = subfolder(recipient);
    // The pattern's own text counts too: "{name}." would end in a dot for everyone, and the
    // placeholders next to dots could make a name of dots alone.
    return fixedFolder + (folders.isEmpty() ? QString() : folders + QLatin1Char('/')) +
           portableFileName(file);
}

bool CardFileNames::extensionVaries() const
{
    return fileName.lastIndexOf(QLatin1Char('}')) > fileName.lastIndexOf(QLatin1Char('.'));
}

namespace {

// The name the file system would look up for a path.
QString lookedUpName(const QString &path, NameMatch match)
{
    // Upper case first: file systems that compare upper-cased names take "ı" and "i" as one,
    // which case folding alone keeps apart.
    return match == NameMatch::Exact ? path
                                     : path.normalized(QString::NormalizationForm_C)
                                           .toUpper()
                                           .toCaseFolded()
                                           .normalized(QString::NormalizationForm_C);
}

// A hash of the looked-up name of every card of `list`, made on `threads` threads, each taking
// rows in a run of its own.
std::vector<uint> lookedUpHashes(const RecipientList &list, const CardFileNames &names,
                                 NameMatch match, int threads)
{
    std::vector<uint> hashes(list.size());
    const auto hashRows = [&](std::size_t from, std::size_t to) {
        for (std::size_t index = from; index < to; ++index)
            hashes[index] = qHash(lookedUpName(names.path(list.at(index)), match));
    };
    const std::size_t count = std::size_t(std::clamp(threads, 1, 256));
    const std::size_t step = (hashes.size() + count - 1) / count;
    std::vector<std::thread> workers;
    std::size_t from = step;
    // Where no more threads can start (an address-space limit), this one takes the rest.
    try {
        for (; from < hashes.size(); from += step)
            workers.emplace_back(hashRows, from, std::min(from + step, hashes.size()));
    } catch (const std::system_error &) {
    }
    hashRows(0, std::min(step, hashes.size()));
    if (from < hashes.size())
        hashRows(from, hashes.size());
    for (std::thread &worker : workers)
        worker.join();
    return hashes;
}

bool inShard(std::size_t index, ListShard shard)
{
    return index % std::size_t(shard.count) == std::size_t(shard.index);
}

} // namespace

std::optional<SharedCardPath> sharedCardFile(const RecipientList &list, const CardFileNames &names,
                                             NameMatch match, ListShard shard, int threads)
{
    // A hash per card, not its path: a long list would otherwise take many times its own size.
    const std::vector<uint> hashes = lookedUpHashes(list, names, match, threads);
    std::vector<uint> own;
    own.reserve(hashes.size() / std::size_t(shard.count) + 1);
    for (std::size_t index = std::size_t(shard.index); index < hashes.size();
         index += std::size_t(shard.count))
        own.push_back(hashes[index]);
    std::sort(own.begin(), own.end());
    // Hashes the shard's cards share with each other or with another shard's.
    QSet<uint> shared;
    for (std::size_t index = 1; index < own.size(); ++index)
        if (own[index] == own[index - 1])
            shared.insert(own[index]);
    for (std::size_t index = 0; index < hashes.size(); ++index)
        if (!inShard(index, shard) && std::binary_search(own.begin(), own.end(), hashes[index]))
            shared.insert(hashes[index]);
    own = std::vector<uint>();
    if (shared.isEmpty())
        return std::nullopt;

    // Equal hashes, perhaps equal paths: only those are compared, in the list's order.
    struct Taker
    {
        int start; // where its row starts
        QString path;
        bool ownRow;
    };
    QHash<QString, Taker> taken; // by looked-up name
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (!shared.contains(hashes[index]))
            continue;
        const Recipient recipient = list.at(index);
        const QString path = names.path(recipient);
        const QString name = lookedUpName(path, match);
        const bool ownRow = inShard(index, shard);
        const auto earlier = taken.constFind(name);
        if (earlier == taken.constEnd())
            taken.insert(name, {recipient.start, path, ownRow});
        else if (earlier->ownRow || ownRow)
            return SharedCardPath{list.lineAt(earlier->start), list.lineAt(recipient.start),
                                  earlier->path, path};
    }
    return std::nullopt;
}
