// SPDX-License-Identifier: MIT
#pragma once

// libjpeg's compressor and decompressor for rendering's own sources: errors jump back to the
// caller's setjmp instead of ending the process, and encoded bytes go to a QIODevice.

#include "rendering/output/jpegencoder.h"

#include <QIODevice>
#include <QImage>
#include <QString>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// Hands what the library encodes to a device in chunks. A failed write is remembered and the
// rest discarded, so that no error has to jump through this code.
struct DeviceDestination
{
    jpeg_destination_mgr manager{};
    QIODevice *device;
    std::vector<JOCTET> buffer;
    bool failed = false;
    static constexpr std::size_t chunk = 1 << 16;

    explicit DeviceDestination(QIODevice &out);
    DeviceDestination(const DeviceDestination &) = delete;
    DeviceDestination &operator=(const DeviceDestination &) = delete;

    void restart();
    void flush(std::size_t used);
};

// The compressor with an error handler that jumps to `failed`, which the caller sets with setjmp
// before its first call into the library.
struct JpegCompressor
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};

    JpegCompressor();
    ~JpegCompressor();
    JpegCompressor(const JpegCompressor &) = delete;
    JpegCompressor &operator=(const JpegCompressor &) = delete;
};

// The decompressor, likewise.
struct JpegDecompressor
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};

    JpegDecompressor();
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor &) = delete;
    JpegDecompressor &operator=(const JpegDecompressor &) = delete;
};

// Sets a compressor up for `card` as Qt's JPEG writer does: the library's defaults for RGB input
// (2 x 2 chroma subsampling), the card's resolution in the JFIF header, baseline tables at
// `quality`.
void setCardDefaults(jpeg_compress_struct &info, const JpegShape &card, int quality);

// Compresses a card of `card`'s size and resolution into `out` with those settings: `compress`
// hands the library the card's data between the settings and the end, and says whether it had
// all of it. False when it had not; false with `error` set when the library or the device failed.
// `out` may then hold part of a file. An error jumps out of `compress`, which therefore owns
// nothing that needs destroying.
template <typename Compress>
bool compressCard(const JpegShape &card, int quality, QIODevice &out, QString &error,
                  Compress compress)
{
    DeviceDestination destination(out);
    JpegCompressor compressor;
    if (setjmp(compressor.failed)) {
        error = QString::fromLocal8Bit(compressor.message);
        return false;
    }
    jpeg_compress_struct &info = compressor.info;
    info.dest = &destination.manager;
    setCardDefaults(info, card, quality);
    if (!compress(info))
        return false;
    jpeg_finish_compress(&info);
    if (destination.failed) {
        error = out.errorString();
        return false;
    }
    return true;
}
