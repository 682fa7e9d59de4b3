// SPDX-License-Identifier: MIT
#include "window/closedboxreturn.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QShortcut>

namespace {

bool isReturn(const QEvent *event)
{
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ClosedBoxReturn::ClosedBoxReturn(QComboBox *box, std::function<void()> confirmed) : QObject(box)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), box, nullptr, nullptr, Qt::WidgetShortcut),
                &QShortcut::activated, this, confirmed);
    // The list is made when it first opens; until then only the box is watched.
    box->installEventFilter(this);
}

bool ClosedBoxReturn::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QComboBox *>(watched);
    if (box && event->type() == QEvent::ChildPolished) {
        // The open list chooses and closes while asked whether the key is its own, and the box's
        // shortcuts would then take the key too; claiming it for the list keeps them out.
        // Installed after the list's own filter, this one runs before it.
        const QObject *child = static_cast<QChildEvent *>(event)->child();
        auto *list = child->findChild<QAbstractItemView *>();
        if (list && list == box->view())
            list->installEventFilter(this);
    } else if (!box && event->type() == QEvent::ShortcutOverride && isReturn(event)) {
        event->accept();
    }
    return false;
}
