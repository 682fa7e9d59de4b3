// SPDX-License-Identifier: MIT
#include "tests/tifffixtures.h"

#include "tests/picturefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <memory>
#include <vector>

// Makes TIFF pictures as bytes for tests by having libtiff write a real file into a temporary
// folder and reading it back. Both functions take the same path: set the tags, write the rows,
// close the picture, then reopen the file with QFile. They share no state, and the folder goes
// away when they return. A file that cannot be opened or a row that cannot be written ends the
// program through qFatal.
QByteArray rgbaTiff(const QSize &size, quint8 red, quint8 green, quint8 blue, quint8 alpha,
                    bool associated, int bitsPerSample)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.tif"));
    {
        // The block ends before the file is read back: TIFFClose writes out the last strip and the
        // directory, without which the bytes would be incomplete.
        const std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(
            TIFFOpen(QFile::encodeName(path).constData(), "w"), TIFFClose);
        if (!tiff)
            qFatal("cannot write a TIFF");
        const uint16_t extra = associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(bitsPerSample));
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
        TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        const std::size_t samples = std::size_t(size.width()) * 4;
        std::vector<uint8_t> narrow(samples);
        std::vector<uint16_t> wide(samples);
        for (std::size_t i = 0; i < samples; i += 4) {
            const quint8 pixel[4] = {red, green, blue, alpha};
            for (std::size_t c = 0; c < 4; ++c) {
                narrow[i + c] = pixel[c];
                // 257 is 0x101, so the byte repeats in both halves and full scale stays full
                // scale: 128 gives 32896 (0x8080), 255 gives 65535.
                wide[i + c] = uint16_t(pixel[c] * 257);
            }
        }
        // Any depth but 16 takes the 8-bit row, so bitsPerSample has to be 8 or 16.
        void *row = bitsPerSample == 16 ? static_cast<void *>(wide.data()) : narrow.data();
        for (int y = 0; y < size.height(); ++y)
            if (TIFFWriteScanline(tiff.get(), row, uint32_t(y), 0) < 0)
                qFatal("cannot write a TIFF row");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the TIFF back");
    return file.readAll();
}

// Sets no compression tag, so libtiff stores the samples uncompressed.
QByteArray planarTiff16(const QSize &size, float x, float y, int unit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("planar.tif"));
    {
        const std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(
            TIFFOpen(QFile::encodeName(path).constData(), "w"), TIFFClose);
        if (!tiff)
            qFatal("cannot write a TIFF");
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_SEPARATE));
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        // With unit 0, x and y are ignored; unit 1 still writes them.
        if (unit != 0) {
            TIFFSetField(tiff.get(), TIFFTAG_XRESOLUTION, x);
            TIFFSetField(tiff.get(), TIFFTAG_YRESOLUTION, y);
            TIFFSetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, uint16_t(unit));
        }
        std::vector<uint16_t> row(std::size_t(size.width()));
        // Strips are numbered plane after plane, so this order fills them in sequence: 20 rows at
        // 8 a strip make 3 strips a plane, and plane 1 starts at strip 3.
        for (uint16_t plane = 0; plane < 3; ++plane)
            for (int y = 0; y < size.height(); ++y) {
                // This x is the column and hides the resolution parameter.
                for (int x = 0; x < size.width(); ++x)
                    row[std::size_t(x)] = wideSample(x, y, plane);
                if (TIFFWriteScanline(tiff.get(), row.data(), uint32_t(y), plane) < 0)
                    qFatal("cannot write a TIFF row");
            }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the TIFF back");
    return file.readAll();
}
