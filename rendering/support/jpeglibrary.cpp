// SPDX-License-Identifier: MIT
#include "rendering/support/jpeglibrary.h"

namespace {

DeviceDestination *destinationOf(j_compress_ptr info)
{
    // The cast holds only while `manager` is the first member of DeviceDestination, because
    // `info->dest` points at that member.
    return reinterpret_cast<DeviceDestination *>(info->dest);
}

// Formats the library's message into `message` and jumps to `failed`.
template <typename Codec> void jumpBack(j_common_ptr common)
{
    auto *codec = static_cast<Codec *>(common->client_data);
    (*common->err->format_message)(common, codec->message);
    // The jump makes the caller's setjmp return 1. It runs no destructors on its way.
    std::longjmp(codec->failed, 1);
}

} // namespace

DeviceDestination::DeviceDestination(QIODevice &out) : device(&out), buffer(chunk)
{
    manager.init_destination = [](j_compress_ptr info) { destinationOf(info)->restart(); };
    manager.empty_output_buffer = [](j_compress_ptr info) -> boolean {
        // A full buffer: all of it is in use.
        destinationOf(info)->flush(chunk);
        destinationOf(info)->restart();
        // TRUE even after a failed write; FALSE would tell the library to suspend its output.
        return TRUE;
    };
    manager.term_destination = [](j_compress_ptr info) {
        // `free_in_buffer` counts what is unused: with 60000 of 65536 bytes free, the last 5536
        // are written.
        destinationOf(info)->flush(chunk - info->dest->free_in_buffer);
    };
}

void DeviceDestination::restart()
{
    manager.next_output_byte = buffer.data();
    manager.free_in_buffer = chunk;
}

void DeviceDestination::flush(std::size_t used)
{
    const auto size = qint64(used);
    if (!failed && device->write(reinterpret_cast<const char *>(buffer.data()), size) != size)
        failed = true;
}

JpegCompressor::JpegCompressor()
{
    info.err = jpeg_std_error(&errors);
    // Set after jpeg_std_error, which fills in the whole manager, including an error_exit that
    // ends the process.
    errors.error_exit = jumpBack<JpegCompressor>;
    // jpeg_create_compress clears the struct but keeps `err` and `client_data`, so both can be set
    // before it.
    info.client_data = this;
    jpeg_create_compress(&info);
}

JpegCompressor::~JpegCompressor()
{
    jpeg_destroy_compress(&info);
}

JpegDecompressor::JpegDecompressor()
{
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jumpBack<JpegDecompressor>;
    info.client_data = this;
    jpeg_create_decompress(&info);
}

JpegDecompressor::~JpegDecompressor()
{
    jpeg_destroy_decompress(&info);
}
