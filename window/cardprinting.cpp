// SPDX-License-Identifier: MIT
#include "window/cardprinting.h"

#include "window/messages.h"

#include <QPainter>
#include <QPrinter>

QPageLayout::Orientation cardOrientation(const QImage &card)
{
    return card.width() > card.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

bool printCard(const QImage &card, QPrinter &printer, QString &error)
{
    printer.setPageOrientation(cardOrientation(card));
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = CardMessages::printerRefused(printer.printerName(), printer.outputFileName());
        return false;
    }
    // The painter's viewport is the printable area, in the printer's own pixels.
    const QRect area = painter.viewport();
    QRect target(QPoint(), card.size().scaled(area.size(), Qt::KeepAspectRatio));
    target.moveCenter(area.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, card);
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        error = CardMessages::printerRefused(printer.printerName(), printer.outputFileName());
        return false;
    }
    return true;
}
