// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QString>

// The folder of the sample content, background and font installed beside the program
// (share/newyear-card/ under the executable's own prefix).
QString installedSampleDir();

// The path a field starts with: `relativePath` itself when the working directory holds that
// file, otherwise the absolute path of the same file under `sampleDir` when it is there, so a
// program started from a menu shows the sample card. `relativePath` when neither has it.
QString defaultInputPath(const QString &relativePath, const QString &sampleDir);

// The window icon: "icon/icon.png" from the working directory when it loads, otherwise the copy
// compiled into the program.
QIcon defaultWindowIcon();
