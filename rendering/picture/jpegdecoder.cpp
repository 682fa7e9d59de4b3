// SPDX-License-Identifier: MIT
#include "rendering/picture/jpegdecoder.h"

#include "rendering/output/jpeglibrary.h"
#include "rendering/picture/decodebudget.h"
#include "rendering/picture/headerreader.h"
#include "rendering/picture/hugepageimage.h"

#include <jerror.h>

#include <vector>

namespace {

// Hands the library the picture in chunks; at its end a fake end-of-image marker, after which
// the library fills what is missing with grey, as it does for any truncated file.
struct DeviceSource
{
    jpeg_source_mgr manager{};
    QIODevice *device;
    std::vector<JOCTET> buffer;
    static constexpr std::size_t chunk = 1 << 16;

    explicit DeviceSource(QIODevice &in) : device(&in), buffer(chunk)
    {
        manager.init_source = [](j_decompress_ptr) {};
        manager.fill_input_buffer = [](j_decompress_ptr info) -> boolean {
            return sourceOf(info)->fill(info);
        };
        manager.skip_input_data = [](j_decompress_ptr info, long count) {
            sourceOf(info)->skip(info, count);
        };
        manager.resync_to_restart = jpeg_resync_to_restart;
        manager.term_source = [](j_decompress_ptr) {};
    }

    static DeviceSource *sourceOf(j_decompress_ptr info)
    {
        return reinterpret_cast<DeviceSource *>(info->src);
    }

    boolean fill(j_decompress_ptr info)
    {
        qint64 got = device->read(reinterpret_cast<char *>(buffer.data()), qint64(chunk));
        if (got <= 0) {
            WARNMS(info, JWRN_JPEG_EOF);
            buffer[0] = JOCTET(0xFF);
            buffer[1] = JOCTET(JPEG_EOI);
            got = 2;
        }
        manager.next_input_byte = buffer.data();
        manager.bytes_in_buffer = std::size_t(got);
        return TRUE;
    }

    void skip(j_decompress_ptr info, long count)
    {
        while (count > long(manager.bytes_in_buffer)) {
            count -= long(manager.bytes_in_buffer);
            fill(info);
        }
        if (count > 0) {
            manager.next_input_byte += count;
            manager.bytes_in_buffer -= std::size_t(count);
        }
    }
};

constexpr int exifOrientationTag = 0x0112;

// The orientation an Exif block gives its picture, 1 (upright) to 8; 0 where it says none.
int exifOrientation(const jpeg_saved_marker_ptr markers)
{
    for (jpeg_saved_marker_ptr marker = markers; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14)
            continue;
        const QByteArray data = QByteArray::fromRawData(
            reinterpret_cast<const char *>(marker->data), int(marker->data_length));
        if (!data.startsWith(QByteArray("Exif\0\0", 6)))
            continue;
        const QByteArray tiff = data.mid(6);
        const bool little = tiff.startsWith("II");
        if (!little && !tiff.startsWith("MM"))
            return 0;
        const auto read16 = [&](int at) {
            return little ? littleEndian16(tiff, at) : bigEndian16(tiff, at);
        };
        const auto read32 = [&](int at) {
            return little ? littleEndian32(tiff, at) : bigEndian32(tiff, at);
        };
        const quint32 directory = read32(4);
        if (directory > quint32(tiff.size()) || tiff.size() - directory < 2)
            return 0;
        const int entries = read16(int(directory));
        for (int i = 0; i < entries; ++i) {
            const qint64 entry = qint64(directory) + 2 + qint64(i) * 12;
            if (entry + 12 > tiff.size())
                return 0;
            if (read16(int(entry)) == exifOrientationTag)
                return read16(int(entry) + 8);
        }
        return 0;
    }
    return 0;
}

// Adobe's CMYK as the library hands it over, inverted: each colour scaled by the black.
void cmykToRgb(const JSAMPLE *cmyk, uchar *out, JDIMENSION width, QImage::Format format)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        const int black = cmyk[3];
        const QRgb rgb = qRgb(black * cmyk[0] / 255, black * cmyk[1] / 255, black * cmyk[2] / 255);
        if (format == QImage::Format_RGB888) {
            out[3 * x] = uchar(qRed(rgb));
            out[3 * x + 1] = uchar(qGreen(rgb));
            out[3 * x + 2] = uchar(qBlue(rgb));
        } else {
            reinterpret_cast<QRgb *>(out)[x] = rgb;
        }
    }
}

// Decodes what the header announced into `image`; false when the library failed. Owns nothing
// the library's error jump would skip.
bool decodeRows(JpegDecompressor &decoder, QImage &image, std::vector<JSAMPLE> &cmykRow)
{
    if (setjmp(decoder.failed))
        return false;
    jpeg_decompress_struct &info = decoder.info;
    if (!jpeg_start_decompress(&info))
        return false;
    auto *start = const_cast<uchar *>(image.constBits());
    const qint64 stride = image.bytesPerLine();
    while (info.output_scanline < info.output_height) {
        uchar *row = start + qint64(info.output_scanline) * stride;
        JSAMPROW target = info.out_color_space == JCS_CMYK ? cmykRow.data() : row;
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            return false;
        if (info.out_color_space == JCS_CMYK)
            cmykToRgb(cmykRow.data(), row, info.output_width, image.format());
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Reads the header; false when the library failed on it.
bool readHeader(JpegDecompressor &decoder)
{
    if (setjmp(decoder.failed))
        return false;
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&decoder.info, TRUE) == JPEG_HEADER_OK;
}

} // namespace

InputResult<QImage> decodeJpeg(QIODevice &picture, bool *orientationTagged, QImage::Format format)
{
    const qint64 start = picture.pos();
    DeviceSource source(picture);
    JpegDecompressor decoder;
    // A damaged picture still makes a card; the library need not say so on the terminal.
    decoder.errors.output_message = [](j_common_ptr) {};
    jpeg_decompress_struct &info = decoder.info;
    info.src = &source.manager;
    if (!readHeader(decoder))
        return CardProblem::NotAPicture;
    const QSize size(int(info.image_width), int(info.image_height));
    if (qint64(size.width()) * size.height() > largestBackgroundPixels)
        return CardProblem::PictureTooLarge;
    // What Qt's reader would make, for the same budget: grey levels, or 32-bit pixels.
    const QImage::Format made =
        info.num_components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    if (const std::optional<CardProblem> problem =
            decodeCostProblem("jpeg", made, picture, start, size))
        return *problem;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool packed = format == QImage::Format_RGB888;
    info.out_color_space = cmyk ? JCS_CMYK : packed ? JCS_RGB : JCS_EXT_BGRX;
    info.dct_method = JDCT_ISLOW;
    if (orientationTagged) {
        const int orientation = exifOrientation(info.marker_list);
        *orientationTagged = orientation >= 2 && orientation <= 8;
    }
    QImage image = hugePageImage(size.width(), size.height(),
                                 packed ? QImage::Format_RGB888 : QImage::Format_RGB32);
    if (image.isNull())
        return CardProblem::OutOfMemory;
    std::vector<JSAMPLE> cmykRow(cmyk ? std::size_t(size.width()) * 4 : 0);
    if (!decodeRows(decoder, image, cmykRow))
        return CardProblem::NotAPicture;
    return image;
}
