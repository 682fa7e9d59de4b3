// SPDX-License-Identifier: MIT
#include "cli/cardfolders.h"

#include <QStringList>

#include <cerrno>

namespace {

// Folders kept open: more than the threads work in at once, far fewer than descriptors allow.
constexpr std::size_t keptOpen = 16;

} // namespace

Result<std::shared_ptr<const OutputFolder>, int> CardFolders::open(const QString &relative)
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto &[path, folder] : recent)
        if (path == relative)
            return folder;
    std::shared_ptr<const OutputFolder> folder;
    const OutputFolder *above = &top;
    for (const QString &name : relative.split(QLatin1Char('/'))) {
        // The pattern was checked for these; a name that climbs out is never looked up.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return EINVAL;
        Result<OutputFolder, int> next = above->subfolder(systemFileName(name));
        if (!next)
            return next.failure();
        folder = std::make_shared<const OutputFolder>(std::move(*next));
        above = folder.get();
    }
    recent.emplace_front(relative, folder);
    if (recent.size() > keptOpen)
        recent.pop_back();
    return folder;
}
