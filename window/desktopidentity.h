// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QString>

// The id of the desktop entry, the metainfo and the icon: what ties the window to its launcher.
QString applicationId();

// The window icon: the copy compiled into the program, never a file from the working directory
// or the theme.
QIcon applicationIcon();
