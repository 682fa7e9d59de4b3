// SPDX-License-Identifier: MIT
#include "rendering/streamedcard.h"

#include "rendering/cardcomposer.h"
#include "rendering/output/jpegencoder.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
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
        if (bandCount <= 0)
            return;
        try {
            worker = std::thread([this] { decodeBands(); });
        } catch (const std::system_error &) {
            // No thread to be had (no address space left for its stack): the bands are decoded
            // as they are asked for, and the card is only slower.
            alone = true;
        }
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
        if (alone) {
            // Asked for top down: the band wanted is the next one, decoded over the oldest.
            while (decoded <= band && !broken)
                decodeBand(decoded);
        }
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
        for (int band = 0; band < bandCount; ++band) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return band - released < bandsAhead || stopped; });
                if (stopped)
                    return;
            }
            if (!decodeBand(band))
                return;
        }
    }

    bool decodeBand(int band)
    {
        const int count = std::min(bandRows, rows.size().height() - firstRow - band * bandRows);
        const bool read = rows.read(bandStart(band), stride, count);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (read)
                decoded = band + 1;
            else
                broken = true;
        }
        changed.notify_all();
        return read;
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
    bool alone = false; // no worker: the bands are decoded by whoever asks for them
    std::thread worker;
};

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

CardResult<StreamedCard> StreamedCard::start(CardPlan plan)
{
    if (!plan.bandAtATime())
        return failed(CardInput::Background, CardProblem::NotAPicture);
    std::unique_ptr<PictureRows> rows = plan.background.takeRows();
    const QSize size = rows->size();
    InputResult<CardLines> lines =
        readShownCardLines(*plan.content, *plan.font, size.height(), plan.contentEncoding);
    if (!lines)
        return failed(CardInput::Content, lines.failure());

    // The rows every glyph's outline reaches, found before a pixel is decoded: the text is drawn
    // on them as on the whole picture, and nothing below them changes.
    CardFont &font = *plan.font;
    const int headRows = rowsDrawn(*lines, font, size);
    QImage head(size.width(), headRows, QImage::Format_RGB888);
    if (head.isNull())
        return failed(CardInput::Background, CardProblem::OutOfMemory);
    rows->applyResolution(head);
    if (!rows->read(head.bits(), head.bytesPerLine(), headRows))
        return failed(CardInput::Background, CardProblem::NotAPicture);

    auto parts = std::make_unique<Parts>(Parts{
        std::move(plan.picture), std::move(rows), std::move(head), {}, std::nullopt, nullptr});
    // The rows below are decoded while the text is drawn.
    parts->below = std::make_unique<BandDecoder>(*parts->rows, headRows);
    drawCardLines(parts->head, *lines, font, plan.color);
    // Old bytes or new bytes, never a card with holes.
    if (!font.intact())
        return failed(CardInput::Font, CardProblem::Unreadable);
    parts->notices = cardNotices(lines->encoding, plan.background.orientationTagged());
    return StreamedCard(std::move(parts));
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
