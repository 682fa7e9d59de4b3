// SPDX-License-Identifier: MIT
#include "rendering/output/cardjpegencoder.h"

#include "rendering/output/entropysplicer.h"
#include "rendering/output/jpegblocklayout.h"
#include "rendering/output/jpegcompression.h"
#include "rendering/output/jpegencoder.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

BlockLayout layoutOf(const jpeg_decompress_struct &info)
{
    BlockLayout layout;
    layout.mcuWidth = info.max_h_samp_factor * DCTSIZE;
    layout.mcuHeight = info.max_v_samp_factor * DCTSIZE;
    layout.mcuColumns =
        int((info.image_width + JDIMENSION(layout.mcuWidth) - 1) / JDIMENSION(layout.mcuWidth));
    layout.mcuRows =
        int((info.image_height + JDIMENSION(layout.mcuHeight) - 1) / JDIMENSION(layout.mcuHeight));
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        layout.components.push_back({int(component.width_in_blocks),
                                     int(component.height_in_blocks), component.h_samp_factor,
                                     component.v_samp_factor});
    }
    return layout;
}

// Reads the blocks of the JPEG file `bytes` into `reader`, which holds them while it lives;
// null when they cannot be read.
jvirt_barray_ptr *readBlocks(JpegDecompressor &reader, const QByteArray &bytes)
{
    if (setjmp(reader.failed))
        return nullptr;
    jpeg_mem_src(&reader.info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&reader.info, TRUE);
    return jpeg_read_coefficients(&reader.info);
}

// Fills `rows`, already sized for `layout`, with where the blocks `reader` read lie. The library
// keeps every array whole in memory (it has no backing store), so they stay there while `reader`
// lives.
bool findRows(JpegDecompressor &reader, jvirt_barray_ptr *arrays, const BlockLayout &layout,
              BlockRows &rows)
{
    if (setjmp(reader.failed))
        return false;
    const auto common = reinterpret_cast<j_common_ptr>(&reader.info);
    for (std::size_t c = 0; c < layout.components.size(); ++c)
        for (int row = 0; row < layout.components[c].heightInBlocks; ++row)
            rows[c][std::size_t(row)] = (*reader.info.mem->access_virt_barray)(
                common, arrays[c], JDIMENSION(row), 1, TRUE)[0];
    return true;
}

// Reads the blocks of `bytes` into `reader` and finds their rows.
bool readBlockRows(JpegDecompressor &reader, const QByteArray &bytes, BlockLayout &layout,
                   BlockRows &rows)
{
    jvirt_barray_ptr *arrays = readBlocks(reader, bytes);
    if (!arrays)
        return false;
    layout = layoutOf(reader.info);
    rows.clear();
    for (const ComponentShape &component : layout.components)
        rows.emplace_back(std::size_t(component.heightInBlocks));
    return findRows(reader, arrays, layout, rows);
}

bool encode(const QImage &picture, int quality, QByteArray &bytes, QString &error)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return writeJpeg(picture, quality, buffer, error);
}

} // namespace

struct BackgroundBlocks
{
    JpegShape shape;
    int quality = 0;
    QByteArray encoded;
    // Holds the blocks, which encoders read on many threads through `rows` alone.
    JpegDecompressor reader;
    BlockLayout layout;
    BlockRows rows;
    std::optional<BackgroundEntropy> entropy;
};

std::shared_ptr<const BackgroundBlocks> encodeBackgroundBlocks(const QImage &background,
                                                               int quality)
{
    try {
        auto made = std::make_shared<BackgroundBlocks>();
        made->shape = shapeOf(background);
        made->quality = quality;
        QString error;
        if (!jpegWritesAsQt(background) || !encode(background, quality, made->encoded, error) ||
            !readBlockRows(made->reader, made->encoded, made->layout, made->rows))
            return nullptr;
        made->entropy = BackgroundEntropy::read(made->encoded, made->layout, made->rows);
        if (!made->entropy)
            return nullptr;
        return made;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

struct CardJpegEncoder::Blocks
{
    std::shared_ptr<const BackgroundBlocks> background;
    EntropyWriter coded{true}; // the last card's data, its memory used again

    // The MCUs that `ink` touches on the card, in order.
    std::vector<int> mcusUnder(const std::vector<QRect> &ink) const
    {
        const BlockLayout &layout = background->layout;
        std::vector<int> mcus;
        for (const QRect &rect : ink) {
            const QRect onCard = rect & QRect(QPoint(0, 0), background->shape.size);
            if (onCard.isEmpty())
                continue;
            for (int y = onCard.top() / layout.mcuHeight; y <= onCard.bottom() / layout.mcuHeight;
                 ++y)
                for (int x = onCard.left() / layout.mcuWidth; x <= onCard.right() / layout.mcuWidth;
                     ++x)
                    mcus.push_back(y * layout.mcuColumns + x);
        }
        std::sort(mcus.begin(), mcus.end());
        mcus.erase(std::unique(mcus.begin(), mcus.end()), mcus.end());
        return mcus;
    }

    // Whether the MCUs `mcus` encoded side by side get the blocks the whole card gives them.
    // Below the last row of a card whose last MCU row holds an even number of rows, the library
    // repeats the last row of chroma samples, made from the last two rows; no rows of pixels
    // repeated in a picture of their own make both those and the luma the card has there.
    bool packable(const std::vector<int> &mcus) const
    {
        const BlockLayout &layout = background->layout;
        const int rowsLeft = background->shape.size.height() % layout.mcuHeight;
        return rowsLeft % 2 == 1 || rowsLeft == 0 || mcus.empty() ||
               mcus.back() / layout.mcuColumns < layout.mcuRows - 1;
    }

    // Encodes the MCUs `mcus` of `card` side by side, `perRow` to a row, in a picture of their
    // own, and reads their blocks into `reader` and `rows`. Pixels past the card's edges repeat
    // its last row and column, as the library repeats them when it encodes the whole card.
    bool encodeAnew(const QImage &card, const std::vector<int> &mcus, int perRow, int quality,
                    JpegDecompressor &reader, BlockRows &rows, QString &error) const
    {
        const BlockLayout &layout = background->layout;
        const int packedRows = (int(mcus.size()) + perRow - 1) / perRow;
        QImage packed(perRow * layout.mcuWidth, packedRows * layout.mcuHeight,
                      QImage::Format_RGB888);
        if (packed.isNull()) {
            error = QStringLiteral("out of memory");
            return false;
        }
        const int pixelBytes = 3;
        for (std::size_t i = 0; i < mcus.size(); ++i) {
            const int left = mcus[i] % layout.mcuColumns * layout.mcuWidth;
            const int top = mcus[i] / layout.mcuColumns * layout.mcuHeight;
            const int width = std::min(layout.mcuWidth, card.width() - left);
            for (int y = 0; y < layout.mcuHeight; ++y) {
                const uchar *source = card.constScanLine(std::min(top + y, card.height() - 1));
                uchar *target = packed.scanLine(int(i) / perRow * layout.mcuHeight + y) +
                                int(i) % perRow * layout.mcuWidth * pixelBytes;
                std::memcpy(target, source + left * pixelBytes, std::size_t(width) * pixelBytes);
                for (int x = width; x < layout.mcuWidth; ++x)
                    std::memcpy(target + x * pixelBytes, source + (card.width() - 1) * pixelBytes,
                                pixelBytes);
            }
        }

        QByteArray encoded;
        if (!encode(packed, quality, encoded, error))
            return false;
        BlockLayout packedLayout;
        if (!readBlockRows(reader, encoded, packedLayout, rows) ||
            packedLayout.components.size() != layout.components.size() ||
            !std::equal(layout.components.begin(), layout.components.end(),
                        packedLayout.components.begin(),
                        [](const ComponentShape &card, const ComponentShape &packed) {
                            return card.sameSampling(packed);
                        })) {
            error = QString::fromLocal8Bit(reader.message);
            return false;
        }
        return true;
    }
};

CardJpegEncoder::CardJpegEncoder(std::shared_ptr<const BackgroundBlocks> background)
    : blocks(std::make_unique<Blocks>())
{
    blocks->background = std::move(background);
}

CardJpegEncoder::~CardJpegEncoder() = default;

bool CardJpegEncoder::write(const QImage &card, const std::vector<QRect> &ink, int quality,
                            QIODevice &out, QString &error)
{
    const Blocks &state = *blocks;
    const BackgroundBlocks *background = state.background.get();
    const JpegShape shape = shapeOf(card);
    if (!background || quality != background->quality || shape.size != background->shape.size ||
        shape.dotsPerMeterX != background->shape.dotsPerMeterX ||
        shape.dotsPerMeterY != background->shape.dotsPerMeterY || !jpegWritesAsQt(card))
        return writeJpeg(card, quality, out, error);

    const BlockLayout &layout = background->layout;
    const std::vector<int> anew = state.mcusUnder(ink);
    if (!state.packable(anew))
        return writeJpeg(card, quality, out, error);
    const int perRow = std::max(1, std::min(int(anew.size()), layout.mcuColumns));
    JpegDecompressor reader;
    BlockRows packed;
    if (!anew.empty() && !state.encodeAnew(card, anew, perRow, quality, reader, packed, error))
        return writeJpeg(card, quality, out, error);
    const auto packedBlock = [&](std::size_t index, std::size_t c, int down, int across) {
        const ComponentShape &shape = layout.components[c];
        const int packedX = int(index) % perRow;
        const int packedY = int(index) / perRow;
        return &packed[c][std::size_t(packedY * shape.blocksDown + down)]
                      [packedX * shape.blocksAcross + across][0];
    };
    error.clear();
    if (background->entropy->writeCard(anew, packedBlock, layout, background->rows, blocks->coded,
                                       out, error))
        return true;
    // A block with no code in the tables leaves nothing written: the library codes the card.
    return error.isEmpty() && writeJpeg(card, quality, out, error);
}
