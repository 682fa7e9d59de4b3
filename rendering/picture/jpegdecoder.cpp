// SPDX-License-Identifier: MIT
#include "rendering/picture/jpegdecoder.h"

#include "rendering/picture/decodebudget.h"
#include "rendering/picture/headerreader.h"
#include "rendering/support/jpeglibrary.h"

#include <jerror.h>

#include <vector>

namespace {

// Hands the library the picture in chunks; at its end a fake end-of-image marker, after which
// the library fills what is missing with grey, as it does for any truncated file.
struct DeviceSource
{
    // Has to stay the first member: sourceOf turns the library's pointer to this manager back into
    // the DeviceSource around it.
    jpeg_source_mgr manager{};
    QIODevice *device;
    std::vector<JOCTET> buffer;
    static constexpr std::size_t chunk = 1 << 16;

    explicit DeviceSource(QIODevice &in) : device(&in), buffer(chunk)
    {
        // Nothing to prepare: manager{} leaves no bytes in the buffer, so the library's first read
        // goes to fill_input_buffer.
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

    // Returns TRUE even at the end, so the library never suspends for want of input. A read error
    // (-1) is treated as the end (0).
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

    // Drops whole buffers until the rest of the skip lies in the current one. With 100 bytes
    // buffered, a skip of 70000 drops those 100, then a full chunk of 65536, and moves 4364 into
    // the next. Past the end each fill gives two bytes, so the loop still finishes. A count of
    // zero or less changes nothing.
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

// More scans than any encoder writes: ten for a colour picture by libjpeg's own progression,
// a few dozen where every band of every bit has one.
constexpr int mostScans = 64;

// The orientation an Exif block gives its picture, 1 (upright) to 8; 0 where it says none.
int exifOrientation(const jpeg_saved_marker_ptr markers)
{
    for (jpeg_saved_marker_ptr marker = markers; marker; marker = marker->next) {
        // Six bytes of Exif name and eight of TIFF header, so that read32(4) below stays inside
        // the data.
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14)
            continue;
        const QByteArray data = QByteArray::fromRawData(
            reinterpret_cast<const char *>(marker->data), int(marker->data_length));
        if (!data.startsWith(QByteArray("Exif\0\0", 6)))
            continue;
        // The offsets in the block count from the byte-order mark, which follows the name.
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
        // The first test comes before the subtraction, which it keeps from going below zero. The
        // second leaves room for the entry count.
        if (directory > quint32(tiff.size()) || tiff.size() - directory < 2)
            return 0;
        const int entries = read16(int(directory));
        for (int i = 0; i < entries; ++i) {
            // Two bytes of count, then 12 for each entry: in a directory at 8, entry 1 starts at 8
            // + 2 + 12 = 22.
            const qint64 entry = qint64(directory) + 2 + qint64(i) * 12;
            if (entry + 12 > tiff.size())
                return 0;
            // Tag, type and count fill an entry's first eight bytes; a 16-bit value comes right
            // after them in either byte order.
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
        // Black 255 leaves a colour as it is; black 128 turns 200 into 128 * 200 / 255 = 100.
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

// Reads the header; false when the library failed on it.
bool readHeader(JpegDecompressor &decoder)
{
    // The jump is only valid while the function that called setjmp is still running, so each
    // function here that calls into the decoding library sets it anew.
    if (setjmp(decoder.failed))
        return false;
    // Must come before the header is read: markers passed without being saved never reach
    // marker_list, where exifOrientation looks. 0xFFFF keeps even the longest one whole.
    jpeg_save_markers(&decoder.info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&decoder.info, TRUE) == JPEG_HEADER_OK;
}

// Starts decompression, which for a progressive picture reads all of it; false when the library
// failed.
bool startDecompress(JpegDecompressor &decoder)
{
    if (setjmp(decoder.failed))
        return false;
    return jpeg_start_decompress(&decoder.info);
}

// Every scan of a progressive picture walks all of its blocks: a few bytes of empty scans would
// take minutes. The library asks here as it reads them, and fails past the last scan allowed.
struct ScanLimit
{
    jpeg_progress_mgr manager{};
    bool exceeded = false;

    ScanLimit()
    {
        manager.progress_monitor = [](j_common_ptr common) {
            auto *info = reinterpret_cast<j_decompress_ptr>(common);
            if (info->input_scan_number <= mostScans)
                return;
            reinterpret_cast<ScanLimit *>(info->progress)->exceeded = true;
            info->err->msg_code = JERR_NOTIMPL;
            (*info->err->error_exit)(common);
        };
    }
};

} // namespace

struct JpegRows::Decoder
{
    DeviceSource source;
    JpegDecompressor decompressor;
    ScanLimit scans;
    QImage::Format format;
    // One row of four samples a pixel, empty unless the picture is CMYK. It is kept here, not in
    // read, so that an error jump passes over no vector.
    std::vector<JSAMPLE> cmykRow;

    Decoder(QIODevice &picture, QImage::Format format) : source(picture), format(format)
    {
        // A damaged picture still makes a card; the library need not say so on the terminal.
        decompressor.errors.output_message = [](j_common_ptr) {};
        decompressor.info.src = &source.manager;
        decompressor.info.progress = &scans.manager;
    }

    // Owns nothing the library's error jump would skip.
    bool read(uchar *first, qint64 stride, int count)
    {
        if (setjmp(decompressor.failed))
            return false;
        jpeg_decompress_struct &info = decompressor.info;
        for (int row = 0; row < count; ++row) {
            uchar *pixels = first + row * stride;
            // CMYK rows are wider than the caller's, so they go through cmykRow; others are
            // decoded straight into place.
            JSAMPROW target = info.out_color_space == JCS_CMYK ? cmykRow.data() : pixels;
            if (jpeg_read_scanlines(&info, &target, 1) != 1)
                return false;
            if (info.out_color_space == JCS_CMYK)
                cmykToRgb(cmykRow.data(), pixels, info.output_width, format);
        }
        // Finishing reads on to the end-of-image marker; an error there also returns false, though
        // the rows are already written.
        if (info.output_scanline == info.output_height)
            jpeg_finish_decompress(&info);
        return true;
    }
};

InputResult<JpegRows> JpegRows::start(QIODevice &picture, bool *orientationTagged,
                                      QImage::Format format)
{
    const qint64 start = picture.pos();
    auto decoder = std::make_unique<Decoder>(picture, format);
    jpeg_decompress_struct &info = decoder->decompressor.info;
    if (!readHeader(decoder->decompressor))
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
    decoder->cmykRow.resize(cmyk ? std::size_t(size.width()) * 4 : 0);
    if (!startDecompress(decoder->decompressor))
        return decoder->scans.exceeded ? CardProblem::PictureTooLarge : CardProblem::NotAPicture;
    return JpegRows(std::move(decoder));
}

JpegRows::JpegRows(std::unique_ptr<Decoder> decoder) : decoder(std::move(decoder))
{}
// Defaulted here, where Decoder is complete, as destroying the unique_ptr needs.
JpegRows::JpegRows(JpegRows &&) noexcept = default;
JpegRows &JpegRows::operator=(JpegRows &&) noexcept = default;
JpegRows::~JpegRows() = default;

QSize JpegRows::size() const
{
    const jpeg_decompress_struct &info = decoder->decompressor.info;
    return {int(info.output_width), int(info.output_height)};
}

void JpegRows::applyResolution(QImage &picture) const
{
    const jpeg_decompress_struct &info = decoder->decompressor.info;
    // Unit 1 is dots per inch: 72 gives 7200 / 2.54, cut to 2834 per metre. Unit 2 is per
    // centimetre. Unit 0 gives only an aspect ratio, and the picture keeps its resolution.
    if (info.density_unit == 1) {
        picture.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        picture.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        picture.setDotsPerMeterX(int(100. * info.X_density));
        picture.setDotsPerMeterY(int(100. * info.Y_density));
    }
}

int JpegRows::rowsRead() const
{
    return int(decoder->decompressor.info.output_scanline);
}

bool JpegRows::read(uchar *first, qint64 stride, int count)
{
    // Refused before any row is decoded, so a request for too many rows leaves the position as it
    // was.
    if (count < 0 || count > size().height() - rowsRead())
        return false;
    return decoder->read(first, stride, count);
}
