#pragma once

#include "cardfont.h"

#include <QString>

// The font of the previous composition on this thread, kept while its file stays the same:
// making the card again, in another colour say, then neither maps nor parses the font file
// again. A file replaced or rewritten since is loaded afresh. Nothing when the font cannot be
// loaded; otherwise the font stays valid until the next call on this thread.
CardFont *keptCardFont(const QString &path, int pixelSize);
