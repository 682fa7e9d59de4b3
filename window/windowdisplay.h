// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>

// The platform plugins Qt would try for the window, in order, by name without their options: the
// last -platform argument, else QT_QPA_PLATFORM, else Wayland first in a Wayland session, then
// X11.
QStringList windowPlatforms(const QStringList &arguments, const QProcessEnvironment &environment);

// Whether one of those platforms may open the window: an X11 one with a display named (DISPLAY or
// -display), a Wayland one whose compositor's socket is there, or any platform that needs no
// display server. Connecting is left to Qt.
bool hasDisplay(const QStringList &arguments, const QProcessEnvironment &environment);

// What the program says, alone on stderr, when it has no display to open the window on.
extern const char noDisplayLine[];

// The application for the window; null, with noDisplayLine said on stderr, when hasDisplay() finds
// none. When Qt's platform plugins then cannot connect either, it says noDisplayLine and ends the
// process with status 1 where Qt would abort; when Qt fails to start on a platform that needs no
// display, it ends it with Qt's own messages and status 1.
std::unique_ptr<QApplication> openWindowApplication(int &argc, char **argv);
