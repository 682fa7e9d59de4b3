#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

class QLabel;

// Puts cards on a preview label with scaled contents, through the in-memory preview stream, and
// keeps a card it showed scaled while the label shows it. It lives as long as the label, its
// parent.
//
// The label scales its pixmap smoothly to the size it paints at. A card at least as large as the
// label's maximum size is sent through the stream already scaled to that size in the same way,
// so the label paints those pixels unchanged: the screen shows what the full card would have
// shown, at a fraction of the cost. The pixmap's device pixel ratio keeps the label's size hint
// at least its maximum size, which is what the layout was given for the full card.
class CardPreview : public QObject
{
    Q_OBJECT

public:
    explicit CardPreview(QLabel *label);

    // The size the label paints its pixmap at, in device pixels.
    QSize paintSize() const;

    // Shows `card`; `scaled` is scaledPreview(card, paintSize()) or null.
    void show(const QImage &card, const QImage &scaled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *label;
    QImage shownCard;
    QSize scaledSize; // empty while the pixmap holds the full card
    bool pixmapsStayRgb32;
};
