// SPDX-License-Identifier: MIT
#include "rendering/output/jpegcompression.h"

#include <cmath>

// Prepares a libjpeg compressor for a card. The input's colour space is set before the defaults,
// which are derived from it, and the density after them, as they would reset it.
void setCardDefaults(jpeg_compress_struct &info, const JpegShape &card, int quality)
{
    info.image_width = JDIMENSION(card.size.width());
    info.image_height = JDIMENSION(card.size.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);

    // The JFIF resolution as Qt writes it: dots per inch or per centimetre, whichever rounds
    // closer.
    const double perInchX = card.dotsPerMeterX * 2.54 / 100.0;
    const double perInchY = card.dotsPerMeterY * 2.54 / 100.0;
    const double perCmX = card.dotsPerMeterX / 100.0;
    const double perCmY = card.dotsPerMeterY / 100.0;
    // Each unit's rounding error, summed over both axes; the centimetre's is scaled by 2.54 to
    // compare in dots per inch. At 3780 dots per metre, 96.012 per inch is off by 0.024 and 37.8
    // per centimetre by 1.016, so 96 per inch is written.
    const double offInch =
        std::abs(perInchX - std::round(perInchX)) + std::abs(perInchY - std::round(perInchY));
    const double offCm =
        (std::abs(perCmX - std::round(perCmX)) + std::abs(perCmY - std::round(perCmY))) * 2.54;
    const bool inches = offInch < offCm;
    info.density_unit = inches ? 1 : 2;
    info.X_density = UINT16(std::lround(inches ? perInchX : perCmX));
    info.Y_density = UINT16(std::lround(inches ? perInchY : perCmY));

    jpeg_set_quality(&info, quality, TRUE);
}
