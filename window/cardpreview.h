// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>

class QGraphicsOpacityEffect;
class QLabel;

// Shows cards on the preview label through the in-memory preview stream, stretched smoothly to
// the label's own size (its contents are scaled, so the card's proportions are not kept). It keeps
// the card it shows, to scale it again when the label's size changes, and lives as long as the
// label, its parent. The label's accessible description holds the card's text.
class CardPreview : public QObject
{
    Q_OBJECT

public:
    explicit CardPreview(QLabel *label);

    // `card` scaled for the label as it is now: what show() wants as `scaled`.
    QImage scaled(const QImage &card) const;

    // Shows `card`, with the lines of text drawn on it; `made` is scaled(card) or null.
    void show(const QImage &card, const QImage &made, const QStringList &text);

    // Dims the card shown and says so to assistive tools, after a card could not be made.
    void showAsPrevious();

    bool showsCard() const { return !shownCard.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize area() const;
    void setPixmapFrom(const QImage &scaled);

    QLabel *label;
    QGraphicsOpacityEffect *dimming;
    QImage shownCard;
    QSize shownArea; // the label's area, in device pixels, the pixmap was made for
    QString shownText;
};
