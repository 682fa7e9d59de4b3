#include "keptfont.h"

#include <QFile>

#include <sys/stat.h>

#include <array>
#include <optional>

namespace {

// What tells one version of a font file at one size from another: replacing the file changes its
// inode, and writing to it changes its change time.
using FontVersion = std::array<qint64, 8>;

std::optional<FontVersion> versionOf(const QString &path, int pixelSize)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const timespec &modified = info.st_mtim;
    const timespec &changed = info.st_ctim;
    return FontVersion{
        qint64(info.st_dev), qint64(info.st_ino),    qint64(info.st_size), qint64(modified.tv_sec),
        modified.tv_nsec,    qint64(changed.tv_sec), changed.tv_nsec,      pixelSize};
}

struct KeptFont
{
    FontVersion version;
    CardFont font;
};

} // namespace

CardFont *keptCardFont(const QString &path, int pixelSize)
{
    thread_local std::optional<KeptFont> kept;
    // Taken before loading: a file changed meanwhile only makes the next call load it again.
    const std::optional<FontVersion> version = versionOf(path, pixelSize);
    if (kept && version && kept->version == *version)
        return &kept->font;
    // The old font goes first, so that two are never held at once.
    kept.reset();
    if (!version)
        return nullptr;
    std::optional<CardFont> font = CardFont::load(path, pixelSize);
    if (!font)
        return nullptr;
    kept.emplace(KeptFont{*version, std::move(*font)});
    return &kept->font;
}
