#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads a greyscale PGM picture of lines of dark text on a light ground and prints, for each line
of text, the most strokes any one column of it crosses. A Chinese character crosses four or more
in some column even at a small size; a missing glyph's box crosses two, Latin letters three.

Usage: strokes.py < TEXT.pgm"""

import sys


def read_pgm(data):
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P5" or int(fields[3]) > 255:
        raise SystemExit("not an 8-bit greyscale PGM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + width * height]
    return [pixels[row * width:(row + 1) * width] for row in range(height)]


def main():
    rows = read_pgm(sys.stdin.buffer.read())
    ink = [[value < 128 for value in row] for row in rows]
    inked = [any(row) for row in ink]
    lines = []
    top = None
    for y, has_ink in enumerate(inked + [False]):
        if has_ink and top is None:
            top = y
        elif not has_ink and top is not None:
            lines.append((top, y))
            top = None
    for top, bottom in lines:
        most = 0
        for x in range(len(ink[0])):
            column = [ink[y][x] for y in range(top, bottom)]
            most = max(most, sum(1 for y, dark in enumerate(column)
                                 if dark and (y == 0 or not column[y - 1])))
        print(most)


if __name__ == "__main__":
    main()
