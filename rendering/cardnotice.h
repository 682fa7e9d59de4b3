// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/text/textencoding.h"

// Something about a card made that its maker should know, though the card was made.
struct CardNotice
{
    enum class Kind
    {
        ContentEncoding,       // the content was not plain UTF-8: `encoding` says how it was read
        OrientationNotApplied, // the picture has an orientation tag; its pixels are used as stored
    };
    Kind kind;
    TextEncoding encoding; // for ContentEncoding

    bool operator==(const CardNotice &other) const
    {
        return kind == other.kind && encoding == other.encoding;
    }
};
