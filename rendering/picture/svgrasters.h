// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/headerreader.h"

#include <optional>

// Whether an SVG or SVGZ picture embeds raster pictures: Qt decodes those at whatever size they
// declare, and may read them from other files. Nothing when a compressed picture is damaged or
// inflates to more than `largestText` bytes.
std::optional<bool> svgEmbedsRaster(HeaderReader &headers, bool compressed, qint64 largestText);
