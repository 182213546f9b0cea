#!/usr/bin/env python3
"""Writes the default waypoint type's pictures: default_icon.tga (32 x 32, a
red marker ring) and default_overlay.tga (16 x 16, a yellow diamond), both
32-bit true colour with alpha, stored top row first. Run it again after
changing a picture."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # per axis, for the anti-aliased edges


def coverage(inside, x, y):
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def picture(size, layers):
    """layers: (inside(x, y), (b, g, r)) from the bottom up; returns BGRA bytes."""
    out = bytearray()
    for y in range(size):
        for x in range(size):
            b = g = r = a = 0.0
            for inside, (lb, lg, lr) in layers:
                c = coverage(inside, x, y)
                b, g, r = b + (lb - b) * c, g + (lg - g) * c, r + (lr - r) * c
                a = a + (1 - a) * c
            if a > 0:
                out += bytes((round(b), round(g), round(r), round(a * 255)))
            else:
                out += bytes(4)
    return bytes(out)


def write_tga(path, size, pixels):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 32, 0x28)
    with open(path, "wb") as f:
        f.write(header + pixels)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def diamond(cx, cy, r):
    return lambda x, y: abs(x - cx) + abs(y - cy) <= r


icon = picture(32, [
    (circle(16, 16, 12), (255, 255, 255)),
    (circle(16, 16, 10.5), (40, 40, 200)),
    (circle(16, 16, 5), (255, 255, 255)),
    (circle(16, 16, 2.5), (40, 40, 200)),
])
overlay = picture(16, [
    (diamond(8, 8, 7), (0, 0, 0)),
    (diamond(8, 8, 5.5), (0, 210, 255)),
])
write_tga(os.path.join(HERE, "default_icon.tga"), 32, icon)
write_tga(os.path.join(HERE, "default_overlay.tga"), 16, overlay)
