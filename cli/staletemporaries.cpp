// SPDX-License-Identifier: MIT
#include "cli/staletemporaries.h"

#include "rendering/output/pendingfile.h"
#include "rendering/support/cdeleter.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Directory = std::unique_ptr<DIR, CDeleter<&::closedir>>;

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The names in `folder` that look like temporary names, by their stems.
QMultiHash<QByteArray, QByteArray> temporaryLooking(const OutputFolder &folder)
{
    QMultiHash<QByteArray, QByteArray> found;
    const int listing = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return found;
    // The directory stream owns the descriptor from here.
    const Directory directory(::fdopendir(listing));
    if (!directory) {
        ::close(listing);
        return found;
    }
    while (const dirent *entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (hasTemporarySuffix(name))
            found.insert(name.left(name.size() - temporaryNameSuffix + 1), name);
    }
    return found;
}

} // namespace

int removeStaleTemporaries(const OutputFolder &folder, const CardSource &cards,
                           const timespec &runStart)
{
    QMultiHash<QByteArray, QByteArray> candidates = temporaryLooking(folder);
    int removed = 0;
    // Most folders hold none, and then the cards are not looked at.
    for (std::size_t index = 0; index < cards.count && !candidates.isEmpty(); ++index) {
        const QString path = cards.at(index).path;
        const QByteArray stem =
            temporaryNameStem(QFile::encodeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
        for (const QByteArray &name : candidates.values(stem)) {
            struct stat info;
            if (::fstatat(folder.descriptor(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode) && before(info.st_mtim, runStart) &&
                ::unlinkat(folder.descriptor(), name.constData(), 0) == 0)
                ++removed;
        }
        candidates.remove(stem);
    }
    return removed;
}
