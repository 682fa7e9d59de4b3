// SPDX-License-Identifier: MIT
#include "rendering/text/fontcache.h"

InputResult<CardFont *> FontCache::font(const QString &path, int pixelSize)
{
    // Taken before reading: a file changed meanwhile only makes the next call read it again.
    const std::optional<FileIdentity> identity = fileIdentity(path);
    // A font whose file failed to read is read again.
    if (cached && identity && cached->file == *identity && cached->pixelSize == pixelSize &&
        cached->font.intact())
        return &cached->font;
    // The old font goes first, so that two are never held at once.
    cached.reset();
    if (!identity)
        return CardProblem::Missing;
    InputResult<CardFont> font = CardFont::load(path, pixelSize);
    if (!font)
        return font.failure();
    cached.emplace(Entry{*identity, pixelSize, std::move(*font)});
    return &cached->font;
}
