// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QString>

// The window icon read from `path`; null when the file is missing or not a picture this program
// reads, so that the platform's own icon stays.
QIcon windowIconFrom(const QString &path);
