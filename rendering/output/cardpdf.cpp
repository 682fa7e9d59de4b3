// SPDX-License-Identifier: MIT
#include "rendering/output/cardpdf.h"

#include "rendering/support/cdeleter.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Surface = std::unique_ptr<cairo_surface_t, CDeleter<cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, CDeleter<cairo_destroy>>;

constexpr double pointsPerInch = 72;

void releaseBytes(void *bytes)
{
    std::unique_ptr<QByteArray>(static_cast<QByteArray *>(bytes));
}

// A one-pixel surface whose picture, for a PDF, is `jpeg` itself at its own size. Painted on the
// unit square scaled to the page, it stands for the whole card: a surface of the card's size would
// be copied whole by cairo for every page, though its pixels are never shown.
Surface jpegSurface(const QByteArray &jpeg)
{
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    auto held = std::make_unique<QByteArray>(jpeg);
    const auto *data = reinterpret_cast<const unsigned char *>(held->constData());
    if (cairo_surface_set_mime_data(image.get(), CAIRO_MIME_TYPE_JPEG, data,
                                    static_cast<unsigned long>(held->size()), releaseBytes,
                                    held.get()) == CAIRO_STATUS_SUCCESS)
        held.release();
    return image;
}

QString statusText(cairo_status_t status)
{
    return QString::fromUtf8(cairo_status_to_string(status));
}

} // namespace

// The file as cairo writes it, in pieces of a few bytes to a page's JPEG: gathered here and
// written in large blocks, so that a page costs a write call or none, not one per piece. The block
// is taken once, so that running short of memory later cannot throw through cairo.
struct CardPdf::Document
{
    static constexpr qint64 blockBytes = 1 << 20;

    explicit Document(QIODevice &out)
        : out(out), held(std::make_unique<char[]>(std::size_t(blockBytes)))
    {}

    ~Document()
    {
        // Cairo frees a part of a PDF surface twice when it finishes one that ran short of
        // memory, so such a surface is left unfinished: the process is near its end anyway.
        if (pdf && cairo_surface_status(pdf.get()) == CAIRO_STATUS_NO_MEMORY)
            static_cast<void>(pdf.release());
    }

    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    static cairo_status_t write(void *document, const unsigned char *data, unsigned int length)
    {
        try {
            return static_cast<Document *>(document)->write(reinterpret_cast<const char *>(data),
                                                            qint64(length))
                       ? CAIRO_STATUS_SUCCESS
                       : CAIRO_STATUS_WRITE_ERROR;
        } catch (const std::bad_alloc &) {
            // Told to cairo as a failed write, which it ends cleanly.
            static_cast<Document *>(document)->ranOutOfMemory = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
    }

    bool write(const char *data, qint64 length)
    {
        if (heldBytes + length > blockBytes && !flush())
            return false;
        if (length >= blockBytes)
            return out.write(data, length) == length;
        std::memcpy(held.get() + heldBytes, data, std::size_t(length));
        heldBytes += length;
        return true;
    }

    // Why the document failed with `status`.
    QString failure(cairo_status_t status) const
    {
        return ranOutOfMemory ? CardPdf::outOfMemory() : statusText(status);
    }

    bool flush()
    {
        const bool written = out.write(held.get(), heldBytes) == heldBytes;
        heldBytes = 0;
        return written;
    }

    QIODevice &out;
    std::unique_ptr<char[]> held;
    qint64 heldBytes = 0;
    bool ranOutOfMemory = false; // a write failed for want of memory
    // Last, so that it is gone, and has written what it writes on going, before what it wrote to.
    Surface pdf;
};

// Pages are drawn into the PDF on a thread of its own, while those who hand them in make the next
// ones. Kept on one thread, cairo's entries for every page also stay in one heap arena rather
// than among the short-lived blocks of every thread that hands a page in, which held three times
// their size.
struct CardPdf::Writer
{
    struct Page
    {
        QByteArray jpeg;
        QSize pixels;
        double dotsPerInch;
    };

    // Enough that the thread never waits for the next page while cards are made.
    static constexpr std::size_t mostQueued = 8;

    explicit Writer(Document &document) : document(document)
    {
        try {
            thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // Without a thread of its own, each page is drawn as it is handed in.
        }
    }

    ~Writer()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            queue.clear();
        }
        stop();
    }

    bool add(Page page, QString &error)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!thread.joinable()) {
            if (failure.isEmpty())
                failure = drawn(page);
            error = failure;
            return failure.isEmpty();
        }
        taken.wait(lock, [&] { return queue.size() < mostQueued || !failure.isEmpty(); });
        if (failure.isEmpty()) {
            try {
                queue.push_back(std::move(page));
                queued.notify_one();
                return true;
            } catch (const std::bad_alloc &) {
                failure = CardPdf::outOfMemory();
            }
        }
        error = failure;
        return false;
    }

    // Waits for the queued pages and ends the thread; why a page could not be drawn, if one
    // could not.
    QString stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        queued.notify_one();
        if (thread.joinable())
            thread.join();
        return failure;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            queued.wait(lock, [&] { return !queue.empty() || closing; });
            if (queue.empty())
                return;
            const Page page = std::move(queue.front());
            queue.pop_front();
            taken.notify_one();
            if (!failure.isEmpty())
                continue;
            lock.unlock();
            const QString error = drawn(page);
            lock.lock();
            if (!error.isEmpty()) {
                failure = error;
                taken.notify_all();
            }
        }
    }

    // Draws the page; why it could not be, if it could not.
    QString drawn(const Page &page) const
    {
        try {
            return draw(page);
        } catch (const std::bad_alloc &) {
            return CardPdf::outOfMemory();
        }
    }

    QString draw(const Page &page) const
    {
        cairo_surface_t *pdf = document.pdf.get();
        const double width = page.pixels.width() * pointsPerInch / page.dotsPerInch;
        const double height = page.pixels.height() * pointsPerInch / page.dotsPerInch;
        cairo_pdf_surface_set_size(pdf, width, height);
        const Surface image = jpegSurface(page.jpeg);
        {
            const Context drawing(cairo_create(pdf));
            cairo_scale(drawing.get(), width, height);
            cairo_set_source_surface(drawing.get(), image.get(), 0, 0);
            cairo_paint(drawing.get());
            cairo_show_page(drawing.get());
        }
        if (const cairo_status_t status = cairo_surface_status(pdf))
            return document.failure(status);
        return {};
    }

    Document &document;
    std::mutex mutex;
    std::condition_variable queued; // a page is queued, or no more will be
    std::condition_variable taken;  // the thread took a page, or failed
    std::deque<Page> queue;
    bool closing = false;
    QString failure;
    std::thread thread; // started once all else is there
};

double cardDotsPerInch(const QImage &card)
{
    // What a picture whose file said nothing of its resolution carries.
    const QImage unstated(1, 1, QImage::Format_RGB888);
    if (card.dotsPerMeterX() == unstated.dotsPerMeterX() &&
        card.dotsPerMeterY() == unstated.dotsPerMeterY())
        return defaultPageDotsPerInch;
    return card.dotsPerMeterX() * 0.0254;
}

CardPdf::CardPdf(QIODevice &out) : document(std::make_unique<Document>(out))
{
    document->pdf.reset(cairo_pdf_surface_create_for_stream(Document::write, document.get(), 1, 1));
    cairo_pdf_surface_set_metadata(document->pdf.get(), CAIRO_PDF_METADATA_CREATOR, "newyear-card");
    writer = std::make_unique<Writer>(*document);
}

CardPdf::~CardPdf() = default;

QString CardPdf::outOfMemory()
{
    return statusText(CAIRO_STATUS_NO_MEMORY);
}

bool CardPdf::addPage(const QByteArray &jpeg, QSize pixels, double dotsPerInch, QString &error)
{
    if (!writer->add({jpeg, pixels, dotsPerInch}, error))
        return false;
    ++pageCount;
    return true;
}

bool CardPdf::finish(QString &error)
{
    error = writer->stop();
    if (!error.isEmpty())
        return false;
    cairo_surface_finish(document->pdf.get());
    cairo_status_t status = cairo_surface_status(document->pdf.get());
    if (status == CAIRO_STATUS_SUCCESS && !document->flush())
        status = CAIRO_STATUS_WRITE_ERROR;
    if (status) {
        error = document->failure(status);
        return false;
    }
    return true;
}
