#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Opens `path` for reading when it is a regular file, symbolic links followed; nothing otherwise.
// Opening never blocks: a FIFO swapped in after the path check is refused after a non-blocking
// open instead of stalling the window.
std::unique_ptr<QFile> openRegularFile(const QString &path);
