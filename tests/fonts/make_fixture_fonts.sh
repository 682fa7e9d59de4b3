#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the fixture fonts from Debian's fonts-dejavu-core and fonts-lohit-deva with
# fontTools' subsetter (python3-fonttools): only the characters the tests draw, with every
# layout feature, so that shaping behaves as with the full fonts.
set -euo pipefail
cd "$(dirname "$0")"

/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
    --unicodes='U+0020-007E,U+0300-036F,U+05D0-05EA,U+060C,U+061F,U+0621-064A,U+0660-0669' \
    --layout-features='*' --no-hinting --desubroutinize --output-file=dejavu-sans-subset.ttf
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf \
    --unicodes='U+0020-007E,U+0900-097F' \
    --layout-features='*' --no-hinting --output-file=lohit-devanagari.ttf
