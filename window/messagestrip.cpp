// SPDX-License-Identifier: MIT
#include "window/messagestrip.h"

#include <QEvent>

#include <algorithm>

namespace {

// Shows one coloured message over the bottom edge of the preview. say() sets the colours and text
// and has place() work out the geometry; an event filter on the preview calls place() again when
// the preview moves or resizes.
struct Colors
{
    QColor text;
    QColor background;
};

Colors colorsOf(MessageStrip::Kind kind)
{
    switch (kind) {
    case MessageStrip::Kind::Failure:
        return {QColor(140, 20, 20), QColor(253, 226, 225)};
    case MessageStrip::Kind::Notice:
        return {QColor(90, 64, 0), QColor(255, 243, 205)};
    case MessageStrip::Kind::Confirmation:
        return {QColor(25, 90, 30), QColor(223, 242, 220)};
    }
    return {};
}

} // namespace

MessageStrip::MessageStrip(QWidget *preview, QWidget *window) : QLabel(window), preview(preview)
{
    setWordWrap(true);
    setMargin(6);
    setAutoFillBackground(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextFormat(Qt::PlainText);
    setAccessibleName(tr("消息"));
    hide();
    preview->installEventFilter(this);
}

void MessageStrip::say(Kind kind, const QString &text)
{
    shownKind = kind;
    const Colors colors = colorsOf(kind);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colors.text);
    palette.setColor(QPalette::Window, colors.background);
    setPalette(palette);
    setText(text);
    // Placed after setText(), because the height depends on the wrapped text, and before show(),
    // so the strip appears where it belongs.
    place();
    show();
    raise();
}

void MessageStrip::clear()
{
    QLabel::clear();
    hide();
}

bool MessageStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == preview && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QLabel::eventFilter(watched, event);
}

void MessageStrip::place()
{
    const QRect area = preview->geometry();
    const int height = std::min(heightForWidth(area.width()), area.height());
    // QRect::bottom() is y + height - 1, hence the + 1: a preview at y 10 and 200 high has bottom
    // 209, so a strip 30 high starts at 180 and both end at 209.
    setGeometry(area.x(), area.bottom() + 1 - height, area.width(), height);
}
