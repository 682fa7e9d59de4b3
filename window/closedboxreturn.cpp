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
    // The open list closes on the key before the box's shortcuts are looked up, so the list
    // claims the key for itself first. Installed after the list's own filter, this one runs
    // before it.
    box->view()->installEventFilter(this);
}

bool ClosedBoxReturn::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isReturn(event))
        event->accept();
    return false;
}
