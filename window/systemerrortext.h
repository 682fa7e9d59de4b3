// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The system's reason for a refused file operation, in the window's language: "磁盘已满" for
// ENOSPC and so on; the C library's own text for errors without a translation here.
QString systemErrorText(int systemError);
