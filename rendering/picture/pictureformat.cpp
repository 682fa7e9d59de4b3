// SPDX-License-Identifier: MIT
#include "rendering/picture/pictureformat.h"

QByteArray pictureFormatOf(const QByteArray &head)
{
    // The signatures Qt's own readers check for these formats.
    if (head.startsWith(QByteArray("\xFF\xD8", 2)))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return QByteArrayLiteral("png");
    if (head.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    return {};
}
