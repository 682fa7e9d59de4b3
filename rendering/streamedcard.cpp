// SPDX-License-Identifier: MIT
#include "rendering/streamedcard.h"

#include "rendering/cardcomposer.h"
#include "rendering/output/jpegencoder.h"
#include "rendering/picture/jpegdecoder.h"
#include "rendering/picture/pictureformat.h"
#include "rendering/picture/pngrows.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Rows decoded at a time below the text, and how many such bands may wait to be encoded: a few
// megabytes in all, which stay in the cache between the two threads.
constexpr int bandRows = 32;
constexpr int bandsAhead = 4;

CardFailure failed(CardInput input, CardProblem problem)
{
    return {input, problem};
}

// The bands below the text, decoded by a thread of their own into a ring of buffers that the
// encoder empties in order.
class BandDecoder
{
public:
    BandDecoder(PictureRows &rows, int firstRow)
        : rows(rows), firstRow(firstRow), stride(qint64(rows.size().width()) * 3),
          bandCount((rows.size().height() - firstRow + bandRows - 1) / bandRows),
          ring(std::size_t(bandsAhead) * bandRows * std::size_t(stride))
    {
        if (bandCount > 0)
            worker = std::thread([this] { decodeBands(); });
    }

    ~BandDecoder()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
    }

    BandDecoder(const BandDecoder &) = delete;
    BandDecoder &operator=(const BandDecoder &) = delete;

    // Row `row`, at or below the first, once decoded; null when decoding failed. Rows are asked
    // for top down: asking for a band lets go of the ones above it.
    const uchar *row(int row)
    {
        const int band = (row - firstRow) / bandRows;
        std::unique_lock<std::mutex> lock(mutex);
        if (band != released) {
            released = band;
            changed.notify_all();
        }
        changed.wait(lock, [&] { return decoded > band || broken; });
        if (decoded <= band)
            return nullptr;
        return bandStart(band) + (row - firstRow - qint64(band) * bandRows) * stride;
    }

    bool failed() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return broken;
    }

private:
    uchar *bandStart(int band)
    {
        return ring.data() + std::size_t(band % bandsAhead) * bandRows * std::size_t(stride);
    }

    void decodeBands()
    {
        const int height = rows.size().height();
        for (int band = 0; band < bandCount; ++band) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return band - released < bandsAhead || stopped; });
                if (stopped)
                    return;
            }
            const int count = std::min(bandRows, height - firstRow - band * bandRows);
            const bool read = rows.read(bandStart(band), stride, count);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (read)
                    decoded = band + 1;
                else
                    broken = true;
            }
            changed.notify_all();
            if (!read)
                return;
        }
    }

    PictureRows &rows;
    const int firstRow;
    const qint64 stride;
    const int bandCount;
    std::vector<uchar> ring;
    mutable std::mutex mutex;
    std::condition_variable changed;
    int decoded = 0;  // bands ready
    int released = 0; // the band the encoder reads; those above it may be written over
    bool broken = false;
    bool stopped = false;
    std::thread worker;
};

// The rows of a JPEG, or of a PNG whose card Qt's reader would make from its samples alone; null
// for any other picture, which is composed whole.
InputResult<std::unique_ptr<PictureRows>> startRows(QIODevice &picture, bool *orientationTagged)
{
    const QByteArray format = pictureFormatOf(picture.peek(29));
    if (format == "png")
        return std::unique_ptr<PictureRows>(PngRows::start(picture, QImage::Format_RGB888));
    if (format != "jpeg")
        return std::unique_ptr<PictureRows>();
    InputResult<JpegRows> jpeg = JpegRows::start(picture, orientationTagged, QImage::Format_RGB888);
    if (!jpeg)
        return jpeg.failure();
    return std::unique_ptr<PictureRows>(std::make_unique<JpegRows>(std::move(*jpeg)));
}

} // namespace

struct StreamedCard::Parts
{
    std::unique_ptr<QFile> picture; // read by the rows
    std::unique_ptr<PictureRows> rows;
    QImage head; // the rows the text may ink, drawn
    std::vector<CardNotice> notices;
    std::optional<CardFailure> failure;
    std::unique_ptr<BandDecoder> below; // reads the rows, so goes first
};

StreamedCard::StreamedCard(std::unique_ptr<Parts> parts) : parts(std::move(parts))
{}
StreamedCard::StreamedCard(StreamedCard &&) noexcept = default;
StreamedCard &StreamedCard::operator=(StreamedCard &&) noexcept = default;
StreamedCard::~StreamedCard() = default;

std::optional<CardResult<StreamedCard>>
StreamedCard::prepare(const QString &contentPath, const QString &backgroundPath,
                      const QString &fontPath, const QString &colorName, int pixelSize,
                      FontCache &fonts, const std::optional<QByteArray> &contentEncoding)
{
    CardResult<OpenedInputs> inputs =
        openCardInputs(contentPath, backgroundPath, fontPath, colorName, pixelSize, fonts);
    if (!inputs)
        return CardResult<StreamedCard>(inputs.failure());
    bool orientationTagged = false;
    InputResult<std::unique_ptr<PictureRows>> rows =
        startRows(*inputs->picture, &orientationTagged);
    if (!rows)
        return CardResult<StreamedCard>(failed(CardInput::Background, rows.failure()));
    if (!*rows)
        return std::nullopt;
    const QSize size = (*rows)->size();
    std::optional<CardLines> lines =
        readShownCardLines(*inputs->content, *inputs->font, size.height(), contentEncoding);
    if (!lines)
        return CardResult<StreamedCard>(failed(CardInput::Content, CardProblem::Unreadable));

    // Every line that can reach the picture reaches these rows too, and by the font's bounds
    // inks nothing below them.
    CardFont &font = *inputs->font;
    qint64 textRows = 0;
    for (const PlacedLine &placed : placeCardLines(*lines, font, size.height()))
        textRows = std::max(textRows, font.inkBottom(placed.origin.y()));
    const int headRows = int(std::clamp<qint64>(textRows, 1, size.height()));
    QImage head(size.width(), headRows, QImage::Format_RGB888);
    if (head.isNull())
        return CardResult<StreamedCard>(failed(CardInput::Background, CardProblem::OutOfMemory));
    (*rows)->applyResolution(head);
    if (!(*rows)->read(head.bits(), head.bytesPerLine(), headRows))
        return CardResult<StreamedCard>(failed(CardInput::Background, CardProblem::NotAPicture));

    auto parts = std::make_unique<Parts>(Parts{
        std::move(inputs->picture), std::move(*rows), std::move(head), {}, std::nullopt, nullptr});
    // The rows below are decoded while the text is drawn.
    parts->below = std::make_unique<BandDecoder>(*parts->rows, headRows);
    const DrawnLines drawn = drawCardLines(parts->head, *lines, font, inputs->color);
    // Old bytes or new bytes, never a card with holes.
    if (!font.intact())
        return CardResult<StreamedCard>(failed(CardInput::Font, CardProblem::Unreadable));
    // Ink on the last row may have been cut off there: the whole card draws it.
    if (headRows < size.height() &&
        std::any_of(drawn.ink.begin(), drawn.ink.end(),
                    [headRows](const QRect &ink) { return ink.bottom() >= headRows - 1; }))
        return std::nullopt;
    parts->notices = cardNotices(lines->encoding, orientationTagged);
    return CardResult<StreamedCard>(StreamedCard(std::move(parts)));
}

const std::vector<CardNotice> &StreamedCard::notices() const
{
    return parts->notices;
}

bool StreamedCard::write(int quality, QIODevice &out, QString &error)
{
    const QImage &head = parts->head;
    const JpegShape shape{parts->rows->size(), head.dotsPerMeterX(), head.dotsPerMeterY()};
    BandDecoder &below = *parts->below;
    const bool written = writeJpegRows(shape, quality, out, error, [&](int row) {
        return row < head.height() ? head.constScanLine(row) : below.row(row);
    });
    if (below.failed())
        parts->failure = failed(CardInput::Background, CardProblem::NotAPicture);
    return written;
}

std::optional<CardFailure> StreamedCard::failure() const
{
    return parts->failure;
}
