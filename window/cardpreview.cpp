// SPDX-License-Identifier: MIT
#include "window/cardpreview.h"

#include "rendering/output/previewscale.h"
#include "rendering/output/previewstream.h"

#include <QBuffer>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace {

// How much of a card that is no longer the current one shows through.
constexpr qreal previousCardOpacity = 0.3;

} // namespace

CardPreview::CardPreview(QLabel *label)
    : QObject(label), label(label), dimming(new QGraphicsOpacityEffect(label))
{
    dimming->setOpacity(previousCardOpacity);
    dimming->setEnabled(false);
    label->setGraphicsEffect(dimming);
    label->installEventFilter(this);
}

QSize CardPreview::area() const
{
    // As QLabel computes it before placing its pixmap.
    const int margin = label->margin();
    const QRect inside = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    return inside.size() * label->devicePixelRatioF();
}

QImage CardPreview::scaled(const QImage &card) const
{
    return scaledPreview(card, area());
}

void CardPreview::show(const QImage &card, const QImage &made, const QStringList &text)
{
    shownCard = card;
    shownText = text.join(QLatin1Char('\n'));
    dimming->setEnabled(false);
    label->setAccessibleDescription(shownText);
    setPixmapFrom(!made.isNull() && made.size() == area() ? made : scaled(card));
}

void CardPreview::showAsPrevious()
{
    if (shownCard.isNull())
        return;
    dimming->setEnabled(true);
    label->setAccessibleDescription(tr("上一张贺卡，已不是当前贺卡：\n%1").arg(shownText));
}

void CardPreview::setPixmapFrom(const QImage &scaled)
{
    QByteArray stream = encodePreviewStream(scaled);
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    // The format named and nothing guessed: Qt's own BMP reader, with no image plugin loaded.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    QImage decoded = reader.read();
    QPixmap pixmap = QPixmap::fromImage(std::move(decoded));
    // Made at the label's size in device pixels, so the label's own stretching leaves it as it is.
    pixmap.setDevicePixelRatio(label->devicePixelRatioF());
    label->setPixmap(pixmap);
    shownArea = area();
}

bool CardPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Just before the label paints at another size than the preview was made for (it was laid
    // out or moved to another screen), the preview is made again from the card.
    if (watched == label && event->type() == QEvent::Paint && !shownCard.isNull() &&
        area() != shownArea)
        setPixmapFrom(scaledPreview(shownCard, area()));
    return QObject::eventFilter(watched, event);
}
