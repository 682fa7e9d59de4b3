// SPDX-License-Identifier: MIT
#include "window/filedrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The path of the one local file `data` holds; empty for anything else.
QString oneLocalFile(const QMimeData *data)
{
    const QList<QUrl> urls = data->urls();
    return urls.size() == 1 && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

} // namespace

FileDrop::FileDrop(QWidget *target, std::function<void(const QString &)> dropped)
    : QObject(target), dropped(std::move(dropped))
{
    // Without this Qt sends the widget no drag events, and the filter would have nothing to see.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves all three
    // types.
    auto *drop = static_cast<QDropEvent *>(event);
    if (!drop->mimeData()->hasUrls())
        return QObject::eventFilter(watched, event);
    const QString path = oneLocalFile(drop->mimeData());
    if (path.isEmpty()) {
        drop->ignore();
        // Handled even when refused, so the widget's own drop code cannot take the links instead.
        return true;
    }
    // Enter and move must be accepted too, or the drop itself never arrives; only the drop hands
    // over the path.
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        dropped(path);
    return true;
}
