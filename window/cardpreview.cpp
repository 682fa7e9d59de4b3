#include "cardpreview.h"

#include "previewscale.h"
#include "previewstream.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

namespace {

// Whether a pixmap made from an RGB32 image gives RGB32 back, as on 24-bit raster screens: only
// then does the label scale exactly the image that scaledPreview scales.
bool pixmapsKeepRgb32()
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.fill(Qt::black);
    return QPixmap::fromImage(probe).toImage().format() == QImage::Format_RGB32;
}

} // namespace

CardPreview::CardPreview(QLabel *label)
    : QObject(label), label(label), pixmapsStayRgb32(pixmapsKeepRgb32())
{
    label->installEventFilter(this);
}

QSize CardPreview::paintSize() const
{
    // As QLabel computes it before scaling its pixmap.
    const int margin = label->margin();
    const QRect area = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    return area.size() * label->devicePixelRatioF();
}

void CardPreview::show(const QImage &card, const QImage &scaled)
{
    const QSize most = label->maximumSize();
    const bool useScaled = pixmapsStayRgb32 && !scaled.isNull() && scaled.size() == paintSize() &&
                           card.width() >= most.width() && card.height() >= most.height();
    QImage preview;
    preview.loadFromData(
        encodePreviewStream(useScaled ? scaled.convertToFormat(QImage::Format_RGB888) : card),
        "BMP");
    QPixmap pixmap = QPixmap::fromImage(std::move(preview));
    if (useScaled) {
        // The label asks the layout for the pixmap's size divided by this ratio: at least twice
        // its maximum size, which the layout caps exactly as it capped the full card.
        const qreal ratio = std::min({qreal(1), qreal(scaled.width()) / most.width(),
                                      qreal(scaled.height()) / most.height()});
        pixmap.setDevicePixelRatio(ratio / 2);
    }
    label->setPixmap(pixmap);
    // Only a scaled preview is ever made again.
    shownCard = useScaled ? card : QImage();
    scaledSize = useScaled ? scaled.size() : QSize();
}

bool CardPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Just before the label paints at another size than the scaled preview was made for (it was
    // laid out or moved to another screen), the preview is made again from the full card.
    if (watched == label && event->type() == QEvent::Paint && !scaledSize.isEmpty()) {
        const QSize size = paintSize();
        if (size != scaledSize)
            show(shownCard, scaledPreview(shownCard, size));
    }
    return QObject::eventFilter(watched, event);
}
