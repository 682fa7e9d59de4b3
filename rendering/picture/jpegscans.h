// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/headerreader.h"

// The bytes of DCT coefficients libjpeg keeps for the whole picture while it decodes a JPEG in
// several scans (progressive, or one component per scan): two per coefficient, 64 per block, for
// every block of every component. Zero for a JPEG decoded in one scan, or anything else.
qint64 jpegCoefficientBytes(HeaderReader &headers);
