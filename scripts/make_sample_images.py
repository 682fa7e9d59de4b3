#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the sample background (data/bgimages/1.png), the window icon (data/icon/icon.png) and
the installed icons (dist/icons/SIZE/org.ostrelle.NewyearCard.png and the scalable
dist/icons/scalable/org.ostrelle.NewyearCard.svg).

Plain Python, no imaging library: shapes are signed-distance functions, antialiased over one pixel.
Run from the repository root: python3 scripts/make_sample_images.py
"""
import math
import struct
import zlib

PAPER = (255, 244, 222)
RED = (196, 30, 36)
DEEP_RED = (150, 16, 24)
GOLD = (230, 172, 40)
PINK = (236, 110, 130)
BRANCH = (92, 58, 40)


def write_png(path, width, height, pixel, colour_type=2):
    """Writes an 8-bit PNG: colour type 2 takes (r, g, b) pixels, 6 takes (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x + 0.5, y + 0.5))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def mix(base, colour, amount):
    amount = max(0.0, min(1.0, amount))
    return tuple(round(b + (c - b) * amount) for b, c in zip(base, colour))


def coverage(distance):
    """Coverage of a shape at a pixel whose centre lies `distance` px outside its edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def ellipse(x, y, cx, cy, rx, ry):
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1.0) * min(rx, ry)


def box(x, y, x0, y0, x1, y1):
    dx = max(x0 - x, x - x1)
    dy = max(y0 - y, y - y1)
    return max(dx, dy)


def segment(x, y, ax, ay, bx, by, half_width):
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - vx * t, py - vy * t) - half_width


def lantern(x, y, cx, top):
    """A hanging red lantern: string, gold caps, red body with ribs, tassel. Returns a colour or None."""
    if abs(x - cx) > 60 or y < 0 or y > top + 200:
        return None
    d = segment(x, y, cx, 0, cx, top, 1.2)
    if d < 0.5:
        return (BRANCH, coverage(d))
    cy = top + 75
    for cap_y in (top + 8, top + 142):
        d = box(x, y, cx - 22, cap_y - 8, cx + 22, cap_y + 8)
        if d < 0.5:
            return (GOLD, coverage(d))
    d = ellipse(x, y, cx, cy, 52, 62)
    if d < 0.5:
        rib = min(abs(ellipse(x, y, cx, cy, rx, 62)) for rx in (18, 36))
        colour = mix(RED, DEEP_RED, 1.0 - min(1.0, rib / 2.0)) if rib < 2.0 else RED
        return (colour, coverage(d))
    d = segment(x, y, cx, top + 150, cx, top + 195, 3.0)
    if d < 0.5:
        return (GOLD, coverage(d))
    return None


BLOSSOMS = [(120, 520), (190, 470), (265, 545), (340, 500), (420, 560), (80, 455)]


def blossom(x, y, cx, cy):
    best = None
    for k in range(5):
        angle = k * 2 * math.pi / 5 - math.pi / 2
        d = circle(x, y, cx + 11 * math.cos(angle), cy + 11 * math.sin(angle), 9)
        best = d if best is None else min(best, d)
    centre = circle(x, y, cx, cy, 4)
    if centre < 0.5:
        return (GOLD, coverage(centre))
    if best < 0.5:
        return (PINK, coverage(best))
    return None


def background(x, y, width=1200, height=600):
    shade = 0.06 * (y / height)
    colour = mix(PAPER, (240, 214, 170), shade)
    frame = min(x, y, width - x, height - y)
    if frame < 14:
        colour = mix(colour, RED, coverage(frame - 14 + 0.5 - 0.5) if frame > 13 else 1.0)
    elif abs(frame - 22) < 2:
        colour = mix(colour, GOLD, coverage(abs(frame - 22) - 1.5))
    for branch in ((30, 590, 200, 480), (200, 480, 430, 540), (200, 480, 360, 440)):
        d = segment(x, y, *branch, 3.5)
        if d < 0.5:
            colour = mix(colour, BRANCH, coverage(d))
    for cx, cy in BLOSSOMS:
        if abs(x - cx) < 24 and abs(y - cy) < 24:
            hit = blossom(x, y, cx, cy)
            if hit:
                colour = mix(colour, hit[0], hit[1])
    for cx, top in ((960, 60), (1090, 110)):
        hit = lantern(x, y, cx, top)
        if hit:
            colour = mix(colour, hit[0], hit[1])
    for cx, cy, r in ((900, 470, 70), (1060, 430, 50)):
        d = circle(x, y, cx, cy, 0)
        if d < r + 2:
            angle = math.atan2(y - cy, x - cx)
            ray = abs(((angle / (2 * math.pi) * 24) % 1.0) - 0.5)
            if ray < 0.12 and d > r * 0.25:
                colour = mix(colour, GOLD if d < r * 0.8 else RED, coverage(d - r))
    return colour


def icon(x, y, scale=1.0, smooth_rib=True):
    """The lantern icon, drawn on a 64-unit square that is `scale` pixels per unit."""
    x, y = x / scale, y / scale
    colour = (0, 0, 0, 0)
    d = circle(x, y, 32, 34, 24) * scale
    if d < 0.5:
        colour = RED + (round(255 * coverage(d)),)
    for cap_y in (8, 58):
        d = box(x, y, 22, cap_y - 3, 42, cap_y + 3) * scale
        if d < 0.5:
            colour = GOLD + (max(colour[3], round(255 * coverage(d))),)
    if not smooth_rib:
        if abs(ellipse(x, y, 32, 34, 9, 24)) < 1.2 and circle(x, y, 32, 34, 24) < -1:
            colour = DEEP_RED + (255,)
    else:
        # The installed icons draw the rib with smooth edges; the built-in window icon keeps its own.
        d = max((abs(ellipse(x, y, 32, 34, 9, 24)) - 1.2), circle(x, y, 32, 34, 24) + 1) * scale
        if d < 0.5:
            colour = mix(colour[:3], DEEP_RED, coverage(d)) + (colour[3],)
    return colour


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def write_icon_svg(path):
    """The same lantern as icon(), as shapes on the same 64-unit square."""
    red, gold, deep_red = hex_colour(RED), hex_colour(GOLD), hex_colour(DEEP_RED)
    with open(path, "w") as out:
        out.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <clipPath id="body"><circle cx="32" cy="34" r="23"/></clipPath>
  <circle cx="32" cy="34" r="24" fill="{red}"/>
  <ellipse cx="32" cy="34" rx="9" ry="24" fill="none" stroke="{deep_red}" stroke-width="2.4"
           clip-path="url(#body)"/>
  <rect x="22" y="5" width="20" height="6" fill="{gold}"/>
  <rect x="22" y="55" width="20" height="6" fill="{gold}"/>
</svg>
""")


APP_ID = "org.ostrelle.NewyearCard"

if __name__ == "__main__":
    write_png("data/bgimages/1.png", 1200, 600, background)
    write_png("data/icon/icon.png", 64, 64,
              lambda x, y: icon(x, y, smooth_rib=False), colour_type=6)
    for size in (16, 24, 32, 48, 64, 128, 256):
        write_png(f"dist/icons/{size}/{APP_ID}.png", size, size,
                  lambda x, y, s=size: icon(x, y, s / 64), colour_type=6)
    write_icon_svg(f"dist/icons/scalable/{APP_ID}.svg")
