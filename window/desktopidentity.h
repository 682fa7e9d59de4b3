// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The id of the desktop entry, the metainfo and the icon: what ties the window to its launcher.
QString applicationId();
