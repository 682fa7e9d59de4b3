// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>
#include <QWidget>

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
