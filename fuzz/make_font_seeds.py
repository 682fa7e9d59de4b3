#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the font target's seeds (fuzz/corpus/font/): small subsets of freely licensed fonts from
Debian packages, each followed by the parameter bytes that the target reads from an input's end.

Needs python3-fonttools, fonts-dejavu-core, fonts-urw-base35, fonts-wqy-microhei and
fonts-lxgw-wenkai. Run from the repository root with Debian's Python:
/usr/bin/python3 fuzz/make_font_seeds.py
"""
import io
import os
import random

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

OUT = "fuzz/corpus/font"
LATIN = "Happy New Year! 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ"
CJK = "新年快乐万事如意 " + "Happy 2027"


def subset_font(path, text, font_number=0, hinting=True):
    options = subset.Options()
    options.font_number = font_number
    options.hinting = hinting
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def font_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def collection_bytes(fonts):
    collection = TTCollection()
    collection.fonts = fonts
    out = io.BytesIO()
    collection.save(out)
    return out.getvalue()


def parameters(rng):
    # Read from the end by the target: size, picture, pen position, text. Bytes below 192 are
    # printable ASCII characters.
    return bytes(rng.randrange(192) for _ in range(48))


def main():
    rng = random.Random(2027)
    seeds = {
        "dejavu-sans-hinted.ttf": font_bytes(
            subset_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", LATIN)),
        "dejavu-serif-unhinted.ttf": font_bytes(
            subset_font("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", LATIN, hinting=False)),
        "nimbus-sans-cff.otf": font_bytes(
            subset_font("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", LATIN)),
        "lxgw-wenkai.ttf": font_bytes(
            subset_font("/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", CJK)),
        "wqy-microhei-collection.ttc": collection_bytes([
            subset_font("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", CJK, font_number=0),
            subset_font("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", CJK, font_number=1),
        ]),
    }
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as seed:
            seed.write(data + parameters(rng))


if __name__ == "__main__":
    main()
