// SPDX-License-Identifier: MIT
#pragma once

#include "tests/testfiles.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>

// The window's widgets by the object names it gives them, as a test or an assistive tool finds
// them. A missing one ends the run: every later step would need it.
template <typename Widget> Widget *childNamed(QWidget *window, const char *name)
{
    auto *widget = window->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

// Types the three paths into the window's fields.
inline void setInputPaths(QWidget *window, const QString &content, const QString &background,
                          const QString &font)
{
    childNamed<QLineEdit>(window, "content_edit")->setText(content);
    childNamed<QLineEdit>(window, "bg_edit")->setText(background);
    childNamed<QLineEdit>(window, "font_edit")->setText(font);
}

// Types the sample content and font, and `background`, into the window's fields.
inline void setSampleInputs(QWidget *window, const QString &background)
{
    setInputPaths(window, sampleFile(QStringLiteral("contents/1.card")), background,
                  sampleFile(QStringLiteral("fonts/font.TTF")));
}

// Hands the next modal dialog to `handle` once it is open, polling from a timer of `owner`'s that
// goes with it: a test's cleanup deletes the timers left, so that a dialog one test waited for in
// vain is not handled in the next test's stead.
inline void whenDialogOpens(QObject *owner, std::function<void(QDialog *)> handle)
{
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, handle] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        handle(dialog);
    });
    poll->start(10);
}
