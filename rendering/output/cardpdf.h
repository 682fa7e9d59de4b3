// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// Resolution of a printed card when its background names none.
constexpr double defaultPageDotsPerInch = 300;

// The resolution a card is printed at: its background's, or defaultPageDotsPerInch when the
// background named none (the card then carries what Qt gives every new picture).
double cardDotsPerInch(const QImage &card);

// A PDF of cards, one per page, written to a device as the pages come: only the page being added
// is held. Each page is the card at a resolution, showing the card's JPEG file as it is, never
// compressed again.
class CardPdf
{
public:
    explicit CardPdf(QIODevice &out);
    ~CardPdf();
    CardPdf(const CardPdf &) = delete;
    CardPdf &operator=(const CardPdf &) = delete;

    // Adds a page `pixels` in size at `dotsPerInch` showing `jpeg`, a JPEG file of that size. The
    // page is written meanwhile on a thread of the PDF's own, and one that could not be is told
    // by the next call or by finish(): false, with `error` set; the document is then spoilt.
    bool addPage(const QByteArray &jpeg, QSize pixels, double dotsPerInch, QString &error);

    // Ends the document once its pages are written. False, with `error` set, when it could not
    // be written whole.
    bool finish(QString &error);

    // The pages added, written or on their way.
    int pages() const { return pageCount; }

    // Why a document fails that ran out of memory.
    static QString outOfMemory();

private:
    struct Document;
    struct Writer;
    std::unique_ptr<Document> document;
    std::unique_ptr<Writer> writer; // after the document, so that it stops before it goes
    int pageCount = 0;
};
