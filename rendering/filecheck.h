#pragma once

#include <QString>

// True when `path` names an existing regular file, symbolic links followed; false for the empty
// text, a directory, a device, a FIFO, a missing path or a dangling link.
bool checkFilepath(const QString &path);
