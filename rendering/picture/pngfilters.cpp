// SPDX-License-Identifier: MIT
#include "rendering/picture/pngfilters.h"

#include <cstdlib>

namespace {

// Restores PNG samples by adding back what each was predicted from: the pixel to the left, the row
// above, their average, or whichever neighbour paeth picks. Work runs from left to right in place,
// because later samples need the restored ones before them. Sums wrap at 8 bits, as the filters
// require.
unsigned char paeth(int left, int above, int aboveLeft)
{
    // For left 10, above 20 and aboveLeft 15 the distances are 5, 5 and 0, so aboveLeft is chosen.
    // Ties go to left, then above.
    const int towardsAbove = above - aboveLeft;
    const int towardsLeft = left - aboveLeft;
    const int fromLeft = std::abs(towardsAbove);
    const int fromAbove = std::abs(towardsLeft);
    const int fromAboveLeft = std::abs(towardsAbove + towardsLeft);
    if (fromLeft <= fromAbove && fromLeft <= fromAboveLeft)
        return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(fromAbove <= fromAboveLeft ? above : aboveLeft);
}

// The pixel size fixed at compile time, so that each loop keeps its bytes in registers.
template <std::size_t pixelBytes>
void unfilter(unsigned char filter, unsigned char *row, const unsigned char *prior,
              std::size_t length)
{
    switch (filter) {
    case 1:
        for (std::size_t i = pixelBytes; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - pixelBytes]);
        break;
    case 2:
        for (std::size_t i = 0; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + prior[i]);
        break;
    case 3:
        // The first pixel has no left neighbour, which counts as zero.
        for (std::size_t i = 0; i < pixelBytes && i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + (prior[i] >> 1));
        for (std::size_t i = pixelBytes; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + ((row[i - pixelBytes] + prior[i]) >> 1));
        break;
    case 4:
        // With left and aboveLeft zero, paeth would always give the sample above.
        for (std::size_t i = 0; i < pixelBytes && i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + prior[i]);
        for (std::size_t i = pixelBytes; i < length; ++i)
            row[i] = static_cast<unsigned char>(
                row[i] + paeth(row[i - pixelBytes], prior[i], prior[i - pixelBytes]));
        break;
    default:
        break;
    }
}

} // namespace

void unfilterPngRow(unsigned char *row, const unsigned char *prior, std::size_t length,
                    int pixelBytes)
{
    if (pixelBytes == 3)
        unfilter<3>(row[0], row + 1, prior, length);
    else
        unfilter<4>(row[0], row + 1, prior, length);
}
