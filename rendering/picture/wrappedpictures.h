// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/headerreader.h"

#include <QSize>

#include <optional>
#include <vector>

// A picture stored inside another, as its own header describes it.
struct WrappedPicture
{
    QSize size;
    int bitsPerPixel; // of the pixels its decoder makes
};

// The size and decoded depth that a PNG header at the start of `png` declares.
std::optional<WrappedPicture> pngHeader(const QByteArray &png);

// The pictures an ICO or CUR directory, an ICNS file, or an MNG or JNG stream holds, each with a
// header that could be read: the outer header says nothing of their sizes. Empty for other
// formats.
std::vector<WrappedPicture> wrappedPictures(HeaderReader &headers);
