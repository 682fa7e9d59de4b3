// SPDX-License-Identifier: MIT
#include "rendering/output/cardjpegencoder.h"

#include "rendering/output/jpegcompression.h"
#include "rendering/output/jpegencoder.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Where one component's blocks lie: how many the picture has (dummy blocks past its edges not
// counted) and how many one MCU holds.
struct ComponentShape
{
    int widthInBlocks;
    int heightInBlocks;
    int blocksAcross;
    int blocksDown;

    bool sameSampling(const ComponentShape &other) const
    {
        return blocksAcross == other.blocksAcross && blocksDown == other.blocksDown;
    }
};

struct BlockLayout
{
    std::vector<ComponentShape> components;
    int mcuWidth = 0; // in pixels
    int mcuHeight = 0;
    int mcuColumns = 0;
    int mcuRows = 0;
};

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

// One pointer per row of blocks of each component.
using BlockRows = std::vector<std::vector<JBLOCKROW>>;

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

// Reads the blocks of `bytes` into `reader` and finds their rows; null when they cannot be read.
jvirt_barray_ptr *readBlockRows(JpegDecompressor &reader, const QByteArray &bytes,
                                BlockLayout &layout, BlockRows &rows)
{
    jvirt_barray_ptr *arrays = readBlocks(reader, bytes);
    if (!arrays)
        return nullptr;
    layout = layoutOf(reader.info);
    rows.clear();
    for (const ComponentShape &component : layout.components)
        rows.emplace_back(std::size_t(component.heightInBlocks));
    return findRows(reader, arrays, layout, rows) ? arrays : nullptr;
}

bool encode(const QImage &picture, int quality, QByteArray &bytes, QString &error)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return writeJpeg(picture, quality, buffer, error);
}

// Writes a card whose blocks `arrays` hold, as writeJpeg would write it.
bool writeBlocks(jvirt_barray_ptr *arrays, const QImage &card, int quality, QIODevice &out,
                 QString &error)
{
    return compressCard(shapeOf(card), quality, out, error, [arrays](jpeg_compress_struct &info) {
        jpeg_write_coefficients(&info, arrays);
        return true;
    });
}

// Copies the blocks of MCU `mcu` of every component, those past the picture's edges left out,
// from where `source` gives them to where `target` does.
template <typename Source, typename Target>
void copyMcu(const BlockLayout &layout, int mcu, Source source, Target target)
{
    const int mcuX = mcu % layout.mcuColumns;
    const int mcuY = mcu / layout.mcuColumns;
    for (std::size_t c = 0; c < layout.components.size(); ++c) {
        const ComponentShape &shape = layout.components[c];
        for (int down = 0; down < shape.blocksDown; ++down) {
            const int row = mcuY * shape.blocksDown + down;
            for (int across = 0; across < shape.blocksAcross; ++across) {
                const int column = mcuX * shape.blocksAcross + across;
                if (row < shape.heightInBlocks && column < shape.widthInBlocks)
                    std::memcpy(target(c, row, column), source(c, row, column, down, across),
                                sizeof(JBLOCK));
            }
        }
    }
}

} // namespace

struct BackgroundBlocks
{
    QSize size;
    int quality = 0;
    QByteArray encoded;
    // Holds the blocks, which encoders read on many threads through `rows` alone.
    JpegDecompressor reader;
    BlockLayout layout;
    BlockRows rows;
};

std::shared_ptr<const BackgroundBlocks> encodeBackgroundBlocks(const QImage &background,
                                                               int quality)
{
    try {
        auto made = std::make_shared<BackgroundBlocks>();
        made->size = background.size();
        made->quality = quality;
        QString error;
        if (!jpegWritesAsQt(background) || !encode(background, quality, made->encoded, error) ||
            !readBlockRows(made->reader, made->encoded, made->layout, made->rows))
            return nullptr;
        return made;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

struct CardJpegEncoder::Blocks
{
    std::shared_ptr<const BackgroundBlocks> background;
    // The last card's blocks: the background's, but under that card's ink.
    JpegDecompressor working;
    jvirt_barray_ptr *arrays = nullptr; // null when the background's could not be read
    BlockRows rows;
    std::vector<int> changed;   // the MCUs whose blocks are not the background's
    std::vector<char> underInk; // for each MCU, while a card is written

    // The MCUs that `ink` touches on the card, in order; marked in underInk.
    std::vector<int> mcusUnder(const std::vector<QRect> &ink)
    {
        const BlockLayout &layout = background->layout;
        std::vector<int> mcus;
        for (const QRect &rect : ink) {
            const QRect onCard = rect & QRect(QPoint(0, 0), background->size);
            if (onCard.isEmpty())
                continue;
            for (int y = onCard.top() / layout.mcuHeight; y <= onCard.bottom() / layout.mcuHeight;
                 ++y)
                for (int x = onCard.left() / layout.mcuWidth; x <= onCard.right() / layout.mcuWidth;
                     ++x) {
                    const int mcu = y * layout.mcuColumns + x;
                    if (!underInk[std::size_t(mcu)]) {
                        underInk[std::size_t(mcu)] = 1;
                        mcus.push_back(mcu);
                    }
                }
        }
        std::sort(mcus.begin(), mcus.end());
        return mcus;
    }

    // Gives the MCUs the last card changed and this one does not their background blocks back.
    void restoreBackground()
    {
        const BlockLayout &layout = background->layout;
        for (const int mcu : changed)
            if (!underInk[std::size_t(mcu)])
                copyMcu(
                    layout, mcu,
                    [&](std::size_t c, int row, int column, int, int) {
                        return background->rows[c][std::size_t(row)][column];
                    },
                    [&](std::size_t c, int row, int column) {
                        return rows[c][std::size_t(row)][column];
                    });
    }

    // Encodes the MCUs `mcus` of `card` side by side in a picture of their own and puts their
    // blocks in place. Pixels past the card's edges repeat its last row and column, as the
    // library repeats them when it encodes the whole card.
    bool encodeAnew(const QImage &card, const std::vector<int> &mcus, int quality, QString &error)
    {
        const BlockLayout &layout = background->layout;
        const int perRow = std::min(int(mcus.size()), layout.mcuColumns);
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
        JpegDecompressor reader;
        BlockLayout packedLayout;
        BlockRows packedRowsOfBlocks;
        if (!readBlockRows(reader, encoded, packedLayout, packedRowsOfBlocks) ||
            packedLayout.components.size() != layout.components.size() ||
            !std::equal(layout.components.begin(), layout.components.end(),
                        packedLayout.components.begin(),
                        [](const ComponentShape &card, const ComponentShape &packed) {
                            return card.sameSampling(packed);
                        })) {
            error = QString::fromLocal8Bit(reader.message);
            return false;
        }
        for (std::size_t i = 0; i < mcus.size(); ++i) {
            const int packedX = int(i) % perRow;
            const int packedY = int(i) / perRow;
            copyMcu(
                layout, mcus[i],
                [&](std::size_t c, int, int, int down, int across) {
                    const ComponentShape &shape = layout.components[c];
                    return packedRowsOfBlocks[c][std::size_t(packedY * shape.blocksDown + down)]
                                             [packedX * shape.blocksAcross + across];
                },
                [&](std::size_t c, int row, int column) {
                    return rows[c][std::size_t(row)][column];
                });
        }
        return true;
    }
};

CardJpegEncoder::CardJpegEncoder(std::shared_ptr<const BackgroundBlocks> background)
    : blocks(std::make_unique<Blocks>())
{
    if (!background)
        return;
    blocks->background = std::move(background);
    try {
        BlockLayout layout;
        blocks->arrays =
            readBlockRows(blocks->working, blocks->background->encoded, layout, blocks->rows);
        const BlockLayout &shared = blocks->background->layout;
        blocks->underInk.assign(std::size_t(shared.mcuColumns) * std::size_t(shared.mcuRows), 0);
    } catch (const std::bad_alloc &) {
        blocks->arrays = nullptr;
    }
}

CardJpegEncoder::~CardJpegEncoder() = default;

bool CardJpegEncoder::write(const QImage &card, const std::vector<QRect> &ink, int quality,
                            QIODevice &out, QString &error)
{
    Blocks &state = *blocks;
    if (!state.arrays || quality != state.background->quality ||
        card.size() != state.background->size || !jpegWritesAsQt(card))
        return writeJpeg(card, quality, out, error);

    const std::vector<int> anew = state.mcusUnder(ink);
    state.restoreBackground();
    for (const int mcu : anew)
        state.underInk[std::size_t(mcu)] = 0;
    // Should encoding them fail, they are among those the next card restores.
    state.changed = anew;
    if (!anew.empty() && !state.encodeAnew(card, anew, quality, error))
        return writeJpeg(card, quality, out, error);
    return writeBlocks(state.arrays, card, quality, out, error);
}
