// SPDX-License-Identifier: MIT
#include "rendering/output/cardpdf.h"

#include "rendering/support/cdeleter.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace {

using Surface = std::unique_ptr<cairo_surface_t, CDeleter<cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, CDeleter<cairo_destroy>>;

constexpr double pointsPerInch = 72;

cairo_status_t writeToDevice(void *device, const unsigned char *data, unsigned int length)
{
    const qint64 size = qint64(length);
    return static_cast<QIODevice *>(device)->write(reinterpret_cast<const char *>(data), size) ==
                   size
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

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

struct CardPdf::Document
{
    Surface pdf;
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

CardPdf::CardPdf(QIODevice &out)
    : document(std::make_unique<Document>(
          Document{Surface(cairo_pdf_surface_create_for_stream(writeToDevice, &out, 1, 1))}))
{
    cairo_pdf_surface_set_metadata(document->pdf.get(), CAIRO_PDF_METADATA_CREATOR, "newyear-card");
}

CardPdf::~CardPdf() = default;

bool CardPdf::addPage(const QByteArray &jpeg, QSize pixels, double dotsPerInch, QString &error)
{
    cairo_surface_t *pdf = document->pdf.get();
    const double width = pixels.width() * pointsPerInch / dotsPerInch;
    const double height = pixels.height() * pointsPerInch / dotsPerInch;
    cairo_pdf_surface_set_size(pdf, width, height);
    const Surface image = jpegSurface(jpeg);
    {
        const Context page(cairo_create(pdf));
        cairo_scale(page.get(), width, height);
        cairo_set_source_surface(page.get(), image.get(), 0, 0);
        cairo_paint(page.get());
        cairo_show_page(page.get());
    }
    if (const cairo_status_t status = cairo_surface_status(pdf)) {
        error = statusText(status);
        return false;
    }
    ++pageCount;
    return true;
}

bool CardPdf::finish(QString &error)
{
    cairo_surface_finish(document->pdf.get());
    if (const cairo_status_t status = cairo_surface_status(document->pdf.get())) {
        error = statusText(status);
        return false;
    }
    return true;
}
