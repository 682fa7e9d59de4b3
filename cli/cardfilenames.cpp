// SPDX-License-Identifier: MIT
#include "cli/cardfilenames.h"

#include "rendering/output/cardwriter.h"

#include <QHash>

#include <algorithm>

namespace {

const QString namePlaceholder = QStringLiteral("{name}");
const QString numberPlaceholder = QStringLiteral("{n}");

// The start of `text` that takes at most `bytes` bytes of UTF-8, ending between characters.
QString utf8Prefix(const QString &text, int bytes)
{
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

int utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

} // namespace

QString safeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe.fill(QLatin1Char('_'));
    return safe;
}

bool namesAFolder(const QString &pattern)
{
    const int lastSlash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = pattern.left(std::max(lastSlash, 0));
    return folder.contains(namePlaceholder) || folder.contains(numberPlaceholder);
}

Result<std::vector<QString>, SharedCardPath> cardPaths(const QString &pattern,
                                                       const std::vector<Recipient> &recipients)
{
    const int lastSlash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = pattern.left(lastSlash + 1);
    const QString fileName = pattern.mid(lastSlash + 1);
    const int width = int(QString::number(recipients.size()).size());
    const int nameCount = std::max(1, int(fileName.count(namePlaceholder)));

    std::vector<QString> paths;
    paths.reserve(recipients.size());
    QHash<QString, std::size_t> taken;
    for (std::size_t index = 0; index < recipients.size(); ++index) {
        QString numbered = fileName;
        numbered.replace(numberPlaceholder,
                         QStringLiteral("%1").arg(index + 1, width, 10, QLatin1Char('0')));
        const int room =
            (longestCardFileName() - utf8Size(QString(numbered).remove(namePlaceholder))) /
            nameCount;
        QString name = utf8Prefix(safeFileName(recipients[index].name), std::max(room, 1));
        QString file = numbered.replace(namePlaceholder, name);
        // The placeholders next to dots could still make a file name of dots alone.
        if (file == QLatin1String(".") || file == QLatin1String(".."))
            file.fill(QLatin1Char('_'));
        const QString path = folder + file;
        const auto earlier = taken.constFind(path);
        if (earlier != taken.constEnd())
            return SharedCardPath{recipients[*earlier].line, recipients[index].line, path};
        taken.insert(path, index);
        paths.push_back(path);
    }
    return paths;
}
