// SPDX-License-Identifier: MIT
#include "rendering/picture/tiffdecoder.h"

#include "rendering/picture/decodebudget.h"
#include "rendering/support/cdeleter.h"

#include <tiffio.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Tiff = std::unique_ptr<TIFF, CDeleter<&TIFFClose>>;
using TiffOptions = std::unique_ptr<TIFFOpenOptions, CDeleter<&TIFFOpenOptionsFree>>;

// The picture as libtiff sees a file: offsets count from where the TIFF starts.
struct Source
{
    QIODevice *device;
    // Device position of the TIFF's first byte; the callbacks add it to libtiff's offsets and take
    // it off what they report.
    qint64 start;
};

Source *sourceOf(thandle_t handle)
{
    return static_cast<Source *>(handle);
}

tmsize_t readFrom(thandle_t handle, void *buffer, tmsize_t size)
{
    return tmsize_t(sourceOf(handle)->device->read(static_cast<char *>(buffer), qint64(size)));
}

// The picture is opened for reading, so a write from libtiff is answered as an error.
tmsize_t refuseWrite(thandle_t, void *, tmsize_t)
{
    return -1;
}

// With `start` at 100 in a 500-byte device, SEEK_SET to 8 moves the device to 108 and returns 8,
// and SEEK_END with 0 returns 400. A target before the TIFF's start is refused, since the device
// could otherwise land in the bytes ahead of it.
toff_t seekIn(thandle_t handle, toff_t offset, int whence)
{
    const Source &source = *sourceOf(handle);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += source.device->pos() - source.start;
    else if (whence == SEEK_END)
        to += source.device->size() - source.start;
    if (to < 0 || !source.device->seek(source.start + to))
        return toff_t(-1);
    return toff_t(to);
}

// TIFFClose calls this, but the device belongs to the caller and stays open.
int keepOpen(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    const Source &source = *sourceOf(handle);
    return toff_t(source.device->size() - source.start);
}

// The file is read, never mapped: one being rewritten must not fault the process.
int refuseMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void noUnmap(thandle_t, void *, toff_t)
{}

// A damaged picture is answered by the caller; libtiff's own words would only reach stderr.
int silent(TIFF *, void *, const char *, const char *, va_list)
{
    // Nonzero tells libtiff the message is handled, which keeps it from going on to the global
    // handler.
    return 1;
}

// How the samples of one row are stored, side by side or a plane each, for the pictures this
// reader lays out.
struct Layout
{
    int channels;       // 3 (RGB) or 1 (grey), before the extra samples
    int samples;        // per pixel, extra samples included
    int bytesPerSample; // 1 or 2
    bool whiteIsZero;
    bool planar; // each sample in a plane of its own
};

std::optional<Layout> layoutOf(TIFF *tiff)
{
    uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, format = 0, extraCount = 0;
    uint16_t *extras = nullptr;
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras))
        return std::nullopt;
    int channels = 0;
    if (photometric == PHOTOMETRIC_RGB)
        channels = 3;
    else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        channels = 1;
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    if (channels == 0 || (extraCount == 0 && !separate) || samples != channels + extraCount ||
        (bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT ||
        (!separate && planar != PLANARCONFIG_CONTIG) || TIFFIsTiled(tiff))
        return std::nullopt;
    return Layout{channels, samples, bits / 8, photometric == PHOTOMETRIC_MINISWHITE, separate};
}

// Sample `index` of a row of 8- or 16-bit samples in the machine's order, as 8 bits.
int sampleAt(const std::vector<uint8_t> &row, std::size_t index, int bytesPerSample)
{
    if (bytesPerSample == 1)
        return row[index];
    // Copied bytewise because the row is a byte buffer, not an array of 16-bit values.
    uint16_t wide = 0;
    std::memcpy(&wide, row.data() + 2 * index, 2);
    // Rounds to the nearest step: 65535 gives 255, 128 gives 0 and 129 gives 1. The largest
    // product, 65535 * 255, fits an int.
    return (wide * 255 + 32767) / 65535;
}

// The bytes one row of samples takes as the header says, before libtiff is asked for it.
qint64 declaredRowBytes(const Layout &layout, qint64 width)
{
    return width * (layout.planar ? 1 : layout.samples) * layout.bytesPerSample;
}

// Reads every row into `picture`, plane by plane where the samples are planar so that each
// plane's strips are read once, in order; false when a row cannot be read.
bool readRows(TIFF *tiff, const Layout &layout, QImage &picture)
{
    const tmsize_t rowSize = TIFFScanlineSize(tiff);
    const std::size_t width = std::size_t(picture.width());
    const qint64 needed = declaredRowBytes(layout, qint64(width));
    if (rowSize <= 0 || qint64(rowSize) < needed)
        return false;
    std::vector<uint8_t> row(static_cast<std::size_t>(rowSize));
    const std::size_t step = layout.planar ? 1 : std::size_t(layout.samples);
    // Planar: one pass a colour plane, each writing its channel; side by side: one pass.
    const int passes = layout.planar ? layout.channels : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < picture.height(); ++y) {
            if (TIFFReadScanline(tiff, row.data(), uint32_t(y), uint16_t(pass)) < 0)
                return false;
            auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (std::size_t x = 0; x < width; ++x) {
                int channel[3];
                for (int c = 0; c < 3; ++c) {
                    const int sample = layout.planar || layout.channels == 1 ? 0 : c;
                    channel[c] =
                        sampleAt(row, x * step + std::size_t(sample), layout.bytesPerSample);
                    if (layout.whiteIsZero)
                        channel[c] = 255 - channel[c];
                }
                if (!layout.planar || layout.channels == 1) {
                    out[x] = qRgb(channel[0], channel[1], channel[2]);
                    continue;
                }
                const int shift = 16 - 8 * pass; // red, green, blue in a QRgb
                out[x] = (out[x] & ~(0xFFu << shift)) | QRgb(channel[0]) << shift | 0xFF000000;
            }
        }
    }
    return true;
}

// Gives `picture` the resolution Qt's reader would: in dots per inch or per centimetre, none for
// a resolution of no unit.
void applyResolution(TIFF *tiff, QImage &picture)
{
    float x = 0;
    float y = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) ||
        !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y))
        return;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    const double perMetre = unit == RESUNIT_CENTIMETER ? 100
                            : unit == RESUNIT_INCH     ? 100 / 2.54
                                                       : 0;
    if (perMetre == 0)
        return;
    picture.setDotsPerMeterX(qRound(x * perMetre));
    picture.setDotsPerMeterY(qRound(y * perMetre));
}

} // namespace

std::optional<InputResult<QImage>> decodeTiffRows(QIODevice &picture, qint64 memoryBudget,
                                                  bool *orientationTagged)
{
    if (picture.isSequential())
        return std::nullopt;
    Source source{&picture, picture.pos()};
    const TiffOptions options(TIFFOpenOptionsAlloc());
    if (!options)
        return std::nullopt;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(memoryBudget));
    const Tiff tiff(TIFFClientOpenExt("background", "rm", &source, readFrom, refuseWrite, seekIn,
                                      keepOpen, sizeOf, refuseMap, noUnmap, options.get()));
    if (!tiff)
        return std::nullopt;
    const std::optional<Layout> layout = layoutOf(tiff.get());
    uint32_t width = 0, height = 0;
    if (!layout || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return std::nullopt;
    if (width == 0 || height == 0 || width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX))
        return InputResult<QImage>(CardProblem::NotAPicture);
    if (qint64(width) * height > largestBackgroundPixels ||
        declaredRowBytes(*layout, width) > memoryBudget)
        return InputResult<QImage>(CardProblem::PictureTooLarge);
    QImage decoded(int(width), int(height), QImage::Format_RGB32);
    if (decoded.isNull())
        return InputResult<QImage>(CardProblem::OutOfMemory);
    // Planar planes fill the channels one at a time.
    decoded.fill(Qt::black);
    if (!readRows(tiff.get(), *layout, decoded))
        return InputResult<QImage>(CardProblem::NotAPicture);
    applyResolution(tiff.get(), decoded);
    if (orientationTagged) {
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
        *orientationTagged = orientation != ORIENTATION_TOPLEFT;
    }
    return InputResult<QImage>(std::move(decoded));
}
