// SPDX-License-Identifier: MIT
#include "window/messagestrip.h"

#include "window/readabletint.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

#include <algorithm>

namespace {

// How far the strip's background leans toward its message's hue, and its text.
constexpr qreal backgroundShare = 0.2;
constexpr qreal textShare = 0.5;

// The strip to assistive tools: an alert while it tells of a failure, a notification otherwise,
// named by what it says.
class MessageStripAccessible : public QAccessibleWidget
{
public:
    explicit MessageStripAccessible(MessageStrip *strip) : QAccessibleWidget(strip) {}

    QAccessible::Role role() const override
    {
        return static_cast<const MessageStrip *>(widget())->kind() == MessageStrip::Kind::Failure
                   ? QAccessible::AlertMessage
                   : QAccessible::Notification;
    }
};

// Qt's accessibility cache owns what a factory makes.
QAccessibleInterface *stripAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String("MessageStrip"))
        return nullptr;
    return new MessageStripAccessible(static_cast<MessageStrip *>(object));
}

} // namespace

MessageStrip::MessageStrip(QWidget *preview, QWidget *window) : QLabel(window), preview(preview)
{
    // Once for the process: Qt keeps a factory for as long as it runs.
    [[maybe_unused]] static const bool accessible =
        (QAccessible::installFactory(&stripAccessible), true);
    setWordWrap(true);
    setMargin(6);
    setAutoFillBackground(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextFormat(Qt::PlainText);
    hide();
    preview->installEventFilter(this);
}

QColor MessageStrip::hue(Kind kind)
{
    switch (kind) {
    case Kind::Failure:
        return QColor(220, 30, 30);
    case Kind::Notice:
        return QColor(240, 170, 0);
    case Kind::Confirmation:
        return QColor(30, 150, 50);
    }
    return {};
}

void MessageStrip::say(Kind kind, const QString &text)
{
    // Hidden first, so that even a message in the place of another is shown anew: screen readers
    // announce an alert or a notification as it appears.
    hide();
    shownKind = kind;
    // From the window's colours: the two set here would hide them from the strip's own palette.
    const QPalette &window = parentWidget()->palette();
    const QColor background = readableTint(window.color(QPalette::Window), hue(kind),
                                           backgroundShare, window.color(QPalette::WindowText));
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, readableTint(window.color(QPalette::WindowText),
                                                        hue(kind), textShare, background));
    setPalette(palette);
    setText(text);
    setAccessibleName(text);
    place();
    show();
    raise();
    if (kind == Kind::Failure) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void MessageStrip::clear()
{
    QLabel::clear();
    setAccessibleName(QString());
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
