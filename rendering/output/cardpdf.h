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

    // Adds a page `pixels` in size at `dotsPerInch` showing `jpeg`, a JPEG file of that size.
    // False, with `error` set, when the page could not be written; the document is then spoilt.
    bool addPage(const QByteArray &jpeg, QSize pixels, double dotsPerInch, QString &error);

    // Ends the document. False, with `error` set, when it could not be written whole.
    bool finish(QString &error);

    int pages() const { return pageCount; }

private:
    struct Document;
    std::unique_ptr<Document> document;
    int pageCount = 0;
};
