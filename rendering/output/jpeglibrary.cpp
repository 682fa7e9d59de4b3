// SPDX-License-Identifier: MIT
#include "rendering/output/jpeglibrary.h"

#include <cmath>

namespace {

// Ties libjpeg's C callbacks to the objects that own its state. Each codec's constructor installs
// an error handler that finds the codec again through client_data, and DeviceDestination collects
// encoded bytes in its buffer and passes them to the device. setCardDefaults fills in the
// compressor before any row is given to it.
DeviceDestination *destinationOf(j_compress_ptr info)
{
    // The cast holds only while manager is the first member of DeviceDestination.
    return reinterpret_cast<DeviceDestination *>(info->dest);
}

// Formats the library's message into `message` and jumps to `failed`.
template <typename Codec> void jumpBack(j_common_ptr common)
{
    auto *codec = static_cast<Codec *>(common->client_data);
    (*common->err->format_message)(common, codec->message);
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
        // TRUE even after a failed write, since FALSE would ask libjpeg to suspend; compressCard
        // looks at failed once compression ends.
        return TRUE;
    };
    manager.term_destination = [](j_compress_ptr info) {
        // Only the filled part is written: with 65000 of the 65536 bytes still free, 536 go out.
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
    // A short write counts as a failure too, and after the first one the device is not called
    // again.
    if (!failed && device->write(reinterpret_cast<const char *>(buffer.data()), size) != size)
        failed = true;
}

JpegCompressor::JpegCompressor()
{
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jumpBack<JpegCompressor>;
    // Set before the create call, which clears the rest of the struct but keeps err and
    // client_data.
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

JpegShape shapeOf(const QImage &card)
{
    return {card.size(), card.dotsPerMeterX(), card.dotsPerMeterY()};
}

void setCardDefaults(jpeg_compress_struct &info, const JpegShape &card, int quality)
{
    info.image_width = JDIMENSION(card.size.width());
    info.image_height = JDIMENSION(card.size.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set above; it also resets density and quality, so those are
    // set below.
    jpeg_set_defaults(&info);

    // The JFIF resolution as Qt writes it: dots per inch or per centimetre, whichever rounds
    // closer.
    const double perInchX = card.dotsPerMeterX * 2.54 / 100.0;
    const double perInchY = card.dotsPerMeterY * 2.54 / 100.0;
    const double perCmX = card.dotsPerMeterX / 100.0;
    const double perCmY = card.dotsPerMeterY / 100.0;
    const double offInch =
        std::abs(perInchX - std::round(perInchX)) + std::abs(perInchY - std::round(perInchY));
    // The factor 2.54 turns the error per centimetre into one per inch, so that the two compare.
    // At 2835 dots per metre both ways, inches are off by about 0.02 and centimetres by 1.78,
    // which gives 72 per inch; at 11800, centimetres are exact and give 118.
    const double offCm =
        (std::abs(perCmX - std::round(perCmX)) + std::abs(perCmY - std::round(perCmY))) * 2.54;
    const bool inches = offInch < offCm;
    info.density_unit = inches ? 1 : 2;
    info.X_density = UINT16(std::lround(inches ? perInchX : perCmX));
    info.Y_density = UINT16(std::lround(inches ? perInchY : perCmY));

    jpeg_set_quality(&info, quality, TRUE);
}
