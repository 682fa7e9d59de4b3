// SPDX-License-Identifier: MIT
#include "rendering/picture/decodebudget.h"

#include "rendering/picture/headerscans.h"

namespace {

constexpr qint64 decoderAllowance = 100'000'000;
constexpr qint64 largestSvgText = 64 * 1024 * 1024;

qint64 pixelsOf(const QSize &size)
{
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

// The decoded picture, and the RGB888 copy it needs where it has fewer bytes a pixel; wider
// pixels are converted in place.
qint64 decodedBytes(qint64 pixels, int bitsPerPixel)
{
    return pixels * bitsPerPixel / 8 + (bitsPerPixel < 24 ? pixels * 3 : 0);
}

// Most decoders make 32-bit pixels; a reader that cannot tell may also answer with no format at
// all, or with one out of range.
int bitsPerPixel(QImage::Format format)
{
    if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        return 32;
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return bits > 0 ? bits : 32;
}

} // namespace

qint64 decodeBudget(qint64 cardPixels)
{
    return 6 * cardPixels + decoderAllowance;
}

std::optional<CardProblem> embeddedRasterProblem(QImageReader &reader, QIODevice &picture,
                                                 qint64 start)
{
    const QByteArray format = reader.format();
    if (format != "svg" && format != "svgz")
        return std::nullopt;
    HeaderReader headers(picture, start);
    const std::optional<bool> rasters = svgEmbedsRaster(headers, format == "svgz", largestSvgText);
    if (!rasters || *rasters)
        return CardProblem::PictureTooLarge;
    return std::nullopt;
}

std::optional<CardProblem> decodeCostProblem(const QByteArray &format, QImage::Format made,
                                             QIODevice &picture, qint64 start,
                                             const QSize &declared)
{
    HeaderReader headers(picture, start);
    const qint64 pixels = pixelsOf(declared);
    // A reader whose header failed may answer with a format it never set.
    qint64 cost = pixels > 0 ? decodedBytes(pixels, bitsPerPixel(made)) : 0;
    if (format == "jpeg")
        cost += jpegCoefficientBytes(headers);
    // An icon's entry is decoded and then copied to 32 bits; an MNG keeps its images beside the
    // frame it draws them on. Neither says their sizes in its own header.
    qint64 largestWrapped = 0;
    for (const WrappedPicture &wrapped : wrappedPictures(headers)) {
        const qint64 wrappedPixels = pixelsOf(wrapped.size);
        if (wrappedPixels > largestBackgroundPixels)
            return CardProblem::PictureTooLarge;
        largestWrapped = qMax(largestWrapped, decodedBytes(wrappedPixels, wrapped.bitsPerPixel) +
                                                  4 * wrappedPixels);
    }
    if (cost + largestWrapped > decodeBudget(pixels))
        return CardProblem::PictureTooLarge;
    return std::nullopt;
}
