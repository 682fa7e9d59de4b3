// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The folder of the sample content, background and font installed beside the program
// (share/newyear-card/ under the executable's own prefix).
QString installedSampleDir();

// The path a field starts with: `relativePath` itself when the working directory holds that
// file, otherwise the absolute path of the same file under `sampleDir` when it is there, so a
// program started from a menu shows the sample card. `relativePath` when neither has it.
QString defaultInputPath(const QString &relativePath, const QString &sampleDir);

// The first of `candidates` that is a folder the program may write in; the last one when none is.
QString firstWritableFolder(const QStringList &candidates);

// The folder the file dialogs first open in: the working directory when it is writable (a program
// started from a menu may have "/"), else the Pictures folder, else home.
QString defaultDialogFolder();
