// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// The filters a PNG row may be stored with.
constexpr unsigned char lastPngFilter = 4;

// Undoes, in place, the filter of one row of 8-bit samples with `pixelBytes` (3 or 4) to a
// pixel. `row` starts with the filter byte (at most lastPngFilter), and `length` samples follow
// it; `prior` holds the row above, already undone, or zeros for the first row.
void unfilterPngRow(unsigned char *row, const unsigned char *prior, std::size_t length,
                    int pixelBytes);
