// SPDX-License-Identifier: MIT
#include "cli/staletemporaries.h"

#include "rendering/output/pendingfile.h"

#include <QHash>

namespace {

// The names in `folder` that look like temporary names, by their stems.
QMultiHash<QByteArray, QByteArray> temporaryLooking(const OutputFolder &folder)
{
    QMultiHash<QByteArray, QByteArray> found;
    folder.system().forEachName([&found](const QByteArray &name) {
        if (hasTemporarySuffix(name))
            found.insert(name.left(name.size() - temporaryNameSuffix + 1), name);
    });
    return found;
}

} // namespace

int removeStaleTemporaries(const OutputFolder &folder, const CardSource &cards,
                           const timespec &runStart)
{
    QMultiHash<QByteArray, QByteArray> candidates = temporaryLooking(folder);
    const qint64 runStartNs = nanosecondsOf(runStart);
    int removed = 0;
    // Most folders hold none, and then the cards are not looked at.
    for (std::size_t index = 0; index < cards.count && !candidates.isEmpty(); ++index) {
        const BatchCard card = cards.at(index);
        // Cards in numbered folders have their temporaries there, not here.
        if (!card.subfolder.isEmpty())
            continue;
        const QString path = card.path;
        const QByteArray stem =
            temporaryNameStem(systemFileName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
        for (const QByteArray &name : candidates.values(stem)) {
            const Result<FileStatus, int> info = folder.system().statusAt(name);
            if (info && info->kind == FileKind::Regular && info->modifiedNs < runStartNs &&
                folder.system().remove(name) == 0)
                ++removed;
        }
        candidates.remove(stem);
    }
    return removed;
}
