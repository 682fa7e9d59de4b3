// SPDX-License-Identifier: MIT
#include "rendering/cardcolors.h"

#include <array>

namespace {

// Maps a fixed table of colour names to opaque colours; the listing and the lookup both walk this
// table, so every listed name can be looked up.
struct NamedColor
{
    const char *name;
    QRgb value;
};

constexpr std::array<NamedColor, 6> cardColors{{
    {"red", qRgb(255, 0, 0)},
    {"white", qRgb(255, 255, 255)},
    {"black", qRgb(0, 0, 0)},
    {"blue", qRgb(0, 0, 255)},
    {"yellow", qRgb(255, 255, 0)},
    {"green", qRgb(0, 128, 0)},
}};

} // namespace

QStringList cardColorNames()
{
    QStringList names;
    for (const NamedColor &color : cardColors)
        names << QString::fromLatin1(color.name);
    return names;
}

std::optional<QRgb> cardColor(const QString &name)
{
    for (const NamedColor &color : cardColors) {
        // The match is exact and case-sensitive: "Red" finds nothing.
        if (name == QLatin1String(color.name))
            return color.value;
    }
    return std::nullopt;
}
