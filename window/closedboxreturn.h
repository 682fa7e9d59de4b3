// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>

class QComboBox;

// Return or Enter on a closed combo box runs `confirmed`; in the box's open list the key only
// chooses, as a click there does. Lives as long as the box, its parent.
class ClosedBoxReturn : public QObject
{
    Q_OBJECT

public:
    ClosedBoxReturn(QComboBox *box, std::function<void()> confirmed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
