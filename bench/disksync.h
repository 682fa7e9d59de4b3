// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Writes out everything pending on the file system that holds `folder`, discards of removed
// files included: on a disk mounted with discard those cost tenths of a second, and would fall
// into whatever is timed next.
bool syncFileSystem(const QString &folder);

// A folder held in memory (tmpfs) that files may be written under, /dev/shm where it is one;
// empty when there is none.
QString memoryFolder();
