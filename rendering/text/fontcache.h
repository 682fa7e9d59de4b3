// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"
#include "rendering/support/inputfile.h"
#include "rendering/text/cardfont.h"

#include <QString>

#include <optional>

// The font of the last composition that went through this cache, held while its file stays the
// same: making the card again, in another colour say, neither reads nor parses the font again.
// Whoever composes owns one; a font file replaced or rewritten since is loaded afresh.
class FontCache
{
public:
    // The font in `path` at `pixelSize`, valid until the next call.
    InputResult<CardFont *> font(const QString &path, int pixelSize);

private:
    struct Entry
    {
        FileIdentity file;
        int pixelSize;
        CardFont font;
    };
    std::optional<Entry> cached;
};
