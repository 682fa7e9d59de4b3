/*
 * Encodes an RGB888 picture as JPEG straight into a device through libjpeg. Rows go in one at a
 * time, and the encoded bytes leave through a fixed buffer. Library errors come back by a long
 * jump, while device errors are remembered and reported once encoding ends.
 */
#include "jpegencoder.h"

#include <QColorSpace>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// Hands what the library encodes to a device in chunks. A failed write is remembered and the
// rest discarded, so that no error has to jump through this code.
struct DeviceDestination
{
    // Must stay the first member: self() casts the library's pointer to it back to the whole
    // object.
    jpeg_destination_mgr manager{};
    QIODevice *device;
    std::vector<JOCTET> buffer;
    bool failed = false;
    static constexpr std::size_t chunk = 1 << 16;

    explicit DeviceDestination(QIODevice &out) : device(&out), buffer(chunk)
    {
        manager.init_destination = [](j_compress_ptr info) { self(info)->restart(); };
        manager.empty_output_buffer = [](j_compress_ptr info) -> boolean {
            // A full buffer: all of it is in use.
            self(info)->flush(chunk);
            self(info)->restart();
            // TRUE says the buffer was emptied; FALSE would make the library suspend its output.
            return TRUE;
        };
        manager.term_destination = [](j_compress_ptr info) {
            // The last buffer is usually part full: with 65,000 of 65,536 bytes free, 536 are
            // written.
            self(info)->flush(chunk - info->dest->free_in_buffer);
        };
    }

    static DeviceDestination *self(j_compress_ptr info)
    {
        return reinterpret_cast<DeviceDestination *>(info->dest);
    }

    void restart()
    {
        manager.next_output_byte = buffer.data();
        manager.free_in_buffer = chunk;
    }

    void flush(std::size_t used)
    {
        const auto size = qint64(used);
        // A short write counts as a failure too.
        if (!failed && device->write(reinterpret_cast<const char *>(buffer.data()), size) != size)
            failed = true;
    }
};

// The compressor with an error handler that jumps back instead of ending the process.
struct JpegCompressor
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};

    JpegCompressor()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = [](j_common_ptr common) {
            auto *compressor = static_cast<JpegCompressor *>(common->client_data);
            (*common->err->format_message)(common, compressor->message);
            // The library requires that this handler never returns.
            std::longjmp(compressor->failed, 1);
        };
        // Set before the create call, which keeps err and client_data while clearing the rest of
        // the struct.
        info.client_data = this;
        jpeg_create_compress(&info);
    }
    ~JpegCompressor() { jpeg_destroy_compress(&info); }
    // The struct holds pointers into this object, which a copy would still aim at the original.
    JpegCompressor(const JpegCompressor &) = delete;
    JpegCompressor &operator=(const JpegCompressor &) = delete;
};

// The JFIF resolution as Qt writes it: dots per inch or per centimetre, whichever rounds closer.
void setDensity(jpeg_compress_struct &info, const QImage &card)
{
    const double perInchX = card.dotsPerMeterX() * 2.54 / 100.0;
    const double perInchY = card.dotsPerMeterY() * 2.54 / 100.0;
    const double perCmX = card.dotsPerMeterX() / 100.0;
    const double perCmY = card.dotsPerMeterY() / 100.0;
    const double offInch =
        std::abs(perInchX - std::round(perInchX)) + std::abs(perInchY - std::round(perInchY));
    // The factor 2.54 turns the per-centimetre error into dots per inch, so both compare in one
    // unit. At 3780 dots per metre, 96.012 per inch is off by 0.024 over both axes and 37.8 per
    // centimetre by 1.016, so 96 per inch is written. A tie goes to centimetres.
    const double offCm =
        (std::abs(perCmX - std::round(perCmX)) + std::abs(perCmY - std::round(perCmY))) * 2.54;
    const bool inches = offInch < offCm;
    info.density_unit = inches ? 1 : 2;
    info.X_density = UINT16(std::lround(inches ? perInchX : perCmX));
    info.Y_density = UINT16(std::lround(inches ? perInchY : perCmY));
}

} // namespace

bool jpegWritesAsQt(const QImage &card)
{
    // Text and a colour profile are refused because writeJpeg stores neither.
    return card.format() == QImage::Format_RGB888 && !card.isNull() && card.textKeys().isEmpty() &&
           !card.colorSpace().isValid();
}

bool writeJpeg(const QImage &card, int quality, QIODevice &out, QString &error)
{
    if (card.format() != QImage::Format_RGB888 || card.isNull()) {
        error = QStringLiteral("not an RGB888 picture");
        return false;
    }
    // Both objects are built before setjmp, so a jump back skips no destructor and they are
    // cleaned up on return.
    DeviceDestination destination(out);
    JpegCompressor compressor;
    if (setjmp(compressor.failed)) {
        error = QString::fromLocal8Bit(compressor.message);
        return false;
    }
    jpeg_compress_struct &info = compressor.info;
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(card.width());
    info.image_height = JDIMENSION(card.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space already set, and resets the density, so setDensity has to follow it.
    jpeg_set_defaults(&info);
    setDensity(info, card);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library only reads the rows it is given.
        JSAMPROW row = const_cast<JSAMPROW>(card.constScanLine(int(info.next_scanline)));
        // Advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Checked after finishing, because that flushes the last bytes and may be where the device
    // fails.
    if (destination.failed) {
        error = out.errorString();
        return false;
    }
    return true;
}
