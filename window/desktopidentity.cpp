// SPDX-License-Identifier: MIT
#include "window/desktopidentity.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include <png.h>

namespace {

// The icon decoded with libpng: Qt's reader, even told the format, first loads every image
// plugin to ask whether one reads it, and so would an icon from the theme when the window shows.
QImage decodedPng(const QByteArray &png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), std::size_t(png.size())))
        return {};
    image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage decoded(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (decoded.isNull() ||
        !png_image_finish_read(&image, nullptr, decoded.bits(), decoded.bytesPerLine(), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return decoded;
}

} // namespace

QString applicationId()
{
    return QStringLiteral(NEWYEAR_APP_ID);
}

QIcon applicationIcon()
{
    // Static libraries need their resources registered by hand.
    Q_INIT_RESOURCE(window);
    QFile file(QStringLiteral(":/newyear-card/icon.png"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(decodedPng(file.readAll())));
    return icon;
}
