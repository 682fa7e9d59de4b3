// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/systemfile.h"

#include <sys/stat.h>

// The system's status of a file as the program's.
FileStatus statusFrom(const struct stat &info);
