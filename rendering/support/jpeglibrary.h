// SPDX-License-Identifier: MIT
#pragma once

// libjpeg's compressor and decompressor for rendering's own sources: errors jump back to the
// caller's setjmp instead of ending the process, and encoded bytes go to a QIODevice.

#include <QIODevice>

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
