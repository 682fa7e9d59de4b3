// SPDX-License-Identifier: MIT
#include "rendering/picture/pngrows.h"

#include "rendering/picture/decodebudget.h"
#include "rendering/picture/inflatedpng.h"
#include "rendering/picture/pngchunks.h"

#include <png.h>

namespace {

[[noreturn]] void failDecoding(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// A damaged picture fails or not as it does in Qt's reader; the terminal need not hear of it.
void ignoreWarning(png_structp, png_const_charp)
{}

// With the last row, libpng inflates what is left of the stream to its end, where a few megabytes
// of zeros would inflate for seconds; this much more of the file past the last row's own data, at
// most 66 MB inflated, holds the stream's end and the chunks after it in any picture libpng reads.
constexpr qint64 tailBytes = 64 * 1024;

} // namespace

// libpng's reader and what it said of the picture; errors jump back to the setjmp of the function
// that called into the library, which owns nothing the jump would skip.
struct PngRows::Decoder
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    int rowsRead = 0;
    QIODevice &picture;
    qint64 tailLeft = -1; // what may still be read once the rows are, or -1 before then

    explicit Decoder(QIODevice &picture) : picture(picture)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &failDecoding, &ignoreWarning);
        if (!png)
            return;
        info = png_create_info_struct(png);
        png_set_read_fn(png, this, &readFromDevice);
        // As Qt's reader: a stream that reaches back further than its header's window says is
        // read with zlib's largest window, not refused.
        png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
        // Only the pixels and the resolution make a card: any other chunk is skipped unread.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_chunk_malloc_max(png, 1 << 20);
    }
    ~Decoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    static void readFromDevice(png_structp png, png_bytep data, png_size_t length)
    {
        auto *decoder = static_cast<Decoder *>(png_get_io_ptr(png));
        if (decoder->tailLeft >= 0) {
            if (qint64(length) > decoder->tailLeft)
                png_error(png, "image data past the rows");
            decoder->tailLeft -= qint64(length);
        }
        if (decoder->picture.read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
            png_error(png, "Read Error");
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool readInfo()
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_read_info(png, info);
        return true;
    }

    // Has libpng give rows in `format`: RGB888, or 32-bit pixels whose alpha the caller makes
    // opaque.
    bool giveRows(int colorType, QImage::Format format)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        const bool rgba = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
        if (format == QImage::Format_RGB888) {
            if (rgba)
                png_set_strip_alpha(png);
        } else {
            // A QRgb's bytes in memory: B, G, R, A on a little-endian machine, A, R, G, B on a
            // big-endian one.
            const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
            if (littleEndian)
                png_set_bgr(png);
            if (!rgba)
                png_set_filler(png, 0xFF, littleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
            else if (!littleEndian)
                png_set_swap_alpha(png);
        }
        png_read_update_info(png, info);
        return true;
    }

    bool readRows(uchar *first, qint64 stride, int count, bool last)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        for (int row = 0; row < count; ++row) {
            // libpng finishes the stream as it reads the last row: that row's own data, at most a
            // little more than its bytes, and the stream's end may follow.
            if (last && row + 1 == count)
                tailLeft = tailBytes + 2 * qint64(png_get_rowbytes(png, info));
            png_read_row(png, first + row * stride, nullptr);
            ++rowsRead;
        }
        if (last)
            png_read_end(png, nullptr);
        return true;
    }
};

PngRows::PngRows(std::unique_ptr<Decoder> decoder, std::unique_ptr<InflatedPng> inflated,
                 bool alphaToDrop)
    : decoder(std::move(decoder)), inflated(std::move(inflated)), alphaToDrop(alphaToDrop)
{}
PngRows::~PngRows() = default;

std::unique_ptr<PngRows> PngRows::start(QIODevice &picture, QImage::Format format)
{
    const qint64 start = picture.pos();
    const std::optional<PngChunks> chunks = plainPngChunks(picture, start);
    if (!chunks)
        return nullptr;
    auto decoder = std::make_unique<Decoder>(picture);
    if (!decoder->png || !decoder->info || !decoder->readInfo())
        return nullptr;
    png_structp png = decoder->png;
    png_infop info = decoder->info;
    const int colorType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 ||
        (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return nullptr;
    const QSize size(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    if (size.isEmpty() || qint64(size.width()) * size.height() > largestBackgroundPixels)
        return nullptr;
    // The same budget as the whole picture decoded by Qt's reader, into 32-bit pixels.
    const QImage::Format made =
        colorType == PNG_COLOR_TYPE_RGB ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    if (decodeCostProblem("png", made, picture, start, size))
        return nullptr;
    if (!decoder->giveRows(colorType, format))
        return nullptr;
    const bool rgba = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    std::unique_ptr<InflatedPng> inflated =
        InflatedPng::inflate(picture, start, *chunks, size, rgba ? 4 : 3, format);
    return std::make_unique<PngRows>(std::move(decoder), std::move(inflated),
                                     rgba && format == QImage::Format_RGB32);
}

QSize PngRows::size() const
{
    return {int(png_get_image_width(decoder->png, decoder->info)),
            int(png_get_image_height(decoder->png, decoder->info))};
}

bool PngRows::read(uchar *first, qint64 stride, int count)
{
    if (inflated)
        return inflated->read(first, stride, count);
    const int height = size().height();
    if (count < 0 || count > height - decoder->rowsRead ||
        !decoder->readRows(first, stride, count, decoder->rowsRead + count == height))
        return false;
    if (alphaToDrop) {
        const int width = size().width();
        for (int row = 0; row < count; ++row) {
            auto *pixel = reinterpret_cast<QRgb *>(first + row * stride);
            for (int x = 0; x < width; ++x)
                pixel[x] |= 0xFF000000;
        }
    }
    return true;
}

void PngRows::applyResolution(QImage &picture) const
{
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (!png_get_pHYs(decoder->png, decoder->info, &x, &y, &unit) || unit != PNG_RESOLUTION_METER)
        return;
    picture.setDotsPerMeterX(int(x));
    picture.setDotsPerMeterY(int(y));
}
