#!/usr/bin/env python3
"""Draws the icons of orientix.exe and writes them as .ico files beside this script.

  orientix.ico   icon 107, the program icon: 16, 32 and 48 pixels
  tray_low.ico   icon 108, the tray image at low antenna gain: 16 pixels
  tray_high.ico  icon 129, the tray image at high antenna gain: 16 pixels

The glyph is an upright tablet between two clockwise rotation arrows; the two tray images differ
only in colour, so the gain can be read from the notification area at a glance. Every image is
32 bits per pixel with an alpha channel. Standard library only; the output is the same on every
run, so the committed files can be checked by running the script again (git diff shows nothing).

    python3 res/make_icons.py
"""

import math
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent

BODY = (0x33, 0x38, 0x40)    # the tablet's frame
WHITE = (0xFF, 0xFF, 0xFF)   # the home button
BLUE = (0x1E, 0x78, 0xE6)    # low gain, and the program icon
GREEN = (0x1E, 0xA8, 0x4A)   # high gain

SUPERSAMPLE = 8


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


class Arrow:
    """A clockwise arc around the centre with its head at the clockwise end. Coordinates are
    fractions of the icon, y growing downwards; angles are in degrees, clockwise from the right
    (so clockwise on the screen)."""

    RADIUS = 0.385
    WIDTH = 0.09

    def __init__(self, start, end):
        self.start, self.end = start, end
        t = math.radians(end)
        ex, ey = 0.5 + self.RADIUS * math.cos(t), 0.5 + self.RADIUS * math.sin(t)
        radial = (math.cos(t), math.sin(t))
        ahead = (-math.sin(t), math.cos(t))  # the direction of clockwise travel
        half = 0.11
        self.head = (
            (ex + ahead[0] * 0.13, ey + ahead[1] * 0.13),
            (ex + radial[0] * half, ey + radial[1] * half),
            (ex - radial[0] * half, ey - radial[1] * half),
        )

    def covers(self, x, y):
        if in_triangle(x, y, *self.head):
            return True
        dx, dy = x - 0.5, y - 0.5
        if abs(math.hypot(dx, dy) - self.RADIUS) > self.WIDTH / 2:
            return False
        angle = math.degrees(math.atan2(dy, dx)) % 360
        return (angle - self.start) % 360 <= (self.end - self.start) % 360


ARROWS = (Arrow(270, 345), Arrow(90, 165))


def colour_at(x, y, screen, size):
    """The colour of the topmost shape at (x, y), or None where the icon is transparent."""
    left, right, top, bottom = 0.3, 0.7, 0.18, 0.82
    if in_rounded_rect(x, y, left, top, right, bottom, 0.08):
        inset = max(0.06, 1.0 / size)
        button = 0.05 if size >= 32 else 0.0
        if button and (x - 0.5) ** 2 + (y - (bottom - 0.065)) ** 2 <= button ** 2 / 2:
            return WHITE
        if (left + inset <= x <= right - inset and
                top + inset <= y <= bottom - inset - (0.08 if size >= 32 else 0.0)):
            return screen
        return BODY
    halo = 0.06  # a clear ring keeps the arrows apart from the tablet at 16 pixels
    if in_rounded_rect(x, y, left - halo, top - halo, right + halo, bottom + halo, 0.08 + halo):
        return None
    if any(arrow.covers(x, y) for arrow in ARROWS):
        return screen
    return None


def render(size, screen):
    """Rows of straight (not premultiplied) BGRA pixels, top row first."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = 0
            covered = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size,
                                  screen, size)
                    if c is not None:
                        r, g, b = r + c[0], g + c[1], b + c[2]
                        covered += 1
            if covered == 0:
                row += bytes(4)
            else:
                alpha = round(255 * covered / (n * n))
                row += bytes((round(b / covered), round(g / covered), round(r / covered), alpha))
        rows.append(bytes(row))
    return rows


def dib(size, rows):
    """One icon image: the header, the colour pixels bottom-up, and the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(reversed(rows))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x in range(size):
            if row[4 * x + 3] == 0:  # transparent where alpha is 0, for viewers without alpha
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def write_ico(path, images):
    entries = b""
    data = b""
    offset = 6 + 16 * len(images)
    for size, blob in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob),
                               offset + len(data))
        data += blob
    path.write_bytes(struct.pack("<HHH", 0, 1, len(images)) + entries + data)


def main():
    for name, colour, sizes in (("orientix.ico", BLUE, (16, 32, 48)),
                                ("tray_low.ico", BLUE, (16,)),
                                ("tray_high.ico", GREEN, (16,))):
        write_ico(HERE / name, [(s, dib(s, render(s, colour))) for s in sizes])
        print(f"wrote {name}")


if __name__ == "__main__":
    main()
