// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A strip of text over the bottom of the preview that says what the last action came to: why no
// card was made, what is worth knowing about the one made, or where a card was saved. It stays
// until it is replaced or cleared; hidden while it has nothing to say. Its accessible name is
// what it says, and each message appears anew to assistive tools, a failure as an alert. Owned by
// the window, it follows the preview's place.
class MessageStrip : public QLabel
{
    Q_OBJECT

public:
    enum class Kind
    {
        Failure,
        Notice,
        Confirmation,
    };

    MessageStrip(QWidget *preview, QWidget *window);

    // The colour a kind of message is tinted toward, on the window's own colours.
    static QColor hue(Kind kind);

    void say(Kind kind, const QString &text);
    void clear();
    Kind kind() const { return shownKind; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *preview;
    Kind shownKind = Kind::Notice;
};
