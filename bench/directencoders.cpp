// SPDX-License-Identifier: MIT
#include "bench/directencoders.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace {

// Appends what the JPEG library writes to a vector.
struct JpegVectorDestination
{
    // Must stay the first member: the library hands back only info->dest, and self() casts that
    // pointer to the whole struct.
    jpeg_destination_mgr manager{};
    std::vector<unsigned char> *out = nullptr;
    static constexpr std::size_t chunk = 1 << 16;

    explicit JpegVectorDestination(std::vector<unsigned char> &bytes) : out(&bytes)
    {
        manager.init_destination = [](j_compress_ptr info) { grow(info, 0); };
        // The library calls this with the buffer full, so the whole vector counts as used: 65,536
        // bytes grow to 131,072 and writing goes on at offset 65,536.
        manager.empty_output_buffer = [](j_compress_ptr info) -> boolean {
            grow(info, self(info)->out->size()); // a full buffer: all of it is in use
            return TRUE;
        };
        manager.term_destination = [](j_compress_ptr info) {
            JpegVectorDestination *destination = self(info);
            // Cuts the unwritten tail: of 131,072 bytes with 60,000 still free, 71,072 remain.
            destination->out->resize(destination->out->size() - info->dest->free_in_buffer);
        };
    }

    static JpegVectorDestination *self(j_compress_ptr info)
    {
        return reinterpret_cast<JpegVectorDestination *>(info->dest);
    }

    static void grow(j_compress_ptr info, std::size_t used)
    {
        std::vector<unsigned char> &bytes = *self(info)->out;
        bytes.resize(used + chunk);
        // The resize may have moved the storage, so the library's pointer is set again each time.
        info->dest->next_output_byte = bytes.data() + used;
        info->dest->free_in_buffer = chunk;
    }
};

// The compressor with an error handler that jumps back instead of ending the process.
struct JpegCompressor
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};

    JpegCompressor()
    {
        // jpeg_std_error fills in the whole table, so error_exit is replaced after it; both come
        // before jpeg_create_compress, which can already report errors and keeps err and
        // client_data.
        info.err = jpeg_std_error(&errors);
        errors.error_exit = [](j_common_ptr common) {
            std::longjmp(reinterpret_cast<JpegCompressor *>(common->client_data)->failed, 1);
        };
        info.client_data = this;
        jpeg_create_compress(&info);
    }
    ~JpegCompressor() { jpeg_destroy_compress(&info); }
    // info.err and client_data point into this object, so a copy would still refer to the
    // original.
    JpegCompressor(const JpegCompressor &) = delete;
    JpegCompressor &operator=(const JpegCompressor &) = delete;
};

struct PngWriter
{
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngWriter()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;
};

} // namespace

std::vector<unsigned char> encodeJpegDirect(const QImage &rgb888, int quality)
{
    if (rgb888.format() != QImage::Format_RGB888 || rgb888.isNull())
        return {};
    std::vector<unsigned char> bytes;
    JpegVectorDestination destination(bytes);
    JpegCompressor compressor;
    // An error in a library call below comes back here. The objects are declared above it, so the
    // jump passes over no destructor and the return cleans them up.
    if (setjmp(compressor.failed))
        return {};
    jpeg_compress_struct &info = compressor.info;
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(rgb888.width());
    info.image_height = JDIMENSION(rgb888.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Comes after jpeg_set_defaults, which would reset the quality; TRUE keeps the quantisation
    // values within baseline's 8 bits.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library only reads the rows it is given.
        JSAMPROW row = const_cast<JSAMPROW>(rgb888.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the last data and calls term_destination, which trims bytes to the file's size;
    // before this the vector still holds spare room.
    jpeg_finish_compress(&info);
    return bytes;
}

std::vector<unsigned char> encodePngDirect(const QImage &rgb888)
{
    if (rgb888.format() != QImage::Format_RGB888 || rgb888.isNull())
        return {};
    std::vector<unsigned char> bytes;
    PngWriter writer;
    // info is null when either creation failed, so this one test covers both.
    if (!writer.info)
        return {};
    if (setjmp(png_jmpbuf(writer.png)))
        return {};
    png_set_write_fn(
        writer.png, &bytes,
        [](png_structp png, png_bytep data, png_size_t length) {
            auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    // Without interlacing one pass is enough, so each row is written once, top to bottom.
    png_set_IHDR(writer.png, writer.info, png_uint_32(rgb888.width()), png_uint_32(rgb888.height()),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    for (int y = 0; y < rgb888.height(); ++y)
        png_write_row(writer.png, rgb888.constScanLine(y));
    png_write_end(writer.png, writer.info);
    return bytes;
}
