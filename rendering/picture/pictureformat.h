// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The format a picture's first bytes name, as Qt names formats: "jpeg", "png", "bmp" or "gif";
// empty for any other, which only a reader trying every format can tell.
QByteArray pictureFormatOf(const QByteArray &head);
