// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Lets one local file be dropped on a widget, handing its path to `dropped`. Other drags of files
// or links are refused; drags without them (plain text, say) are left to the widget. Lives as
// long as the widget, its parent.
class FileDrop : public QObject
{
    Q_OBJECT

public:
    FileDrop(QWidget *target, std::function<void(const QString &)> dropped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &)> dropped;
};
