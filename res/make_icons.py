#!/usr/bin/env python3
"""Draws the icons of orientix.exe and writes them as .ico files beside this script, with a
preview of the tray images on light and dark taskbars (docs/tray-icons.png).

  orientix.ico   icon 107, the program icon: 16, 20, 24, 32 and 48 pixels
  tray_low.ico   icon 108, the tray image at low antenna gain: 16, 20, 24 and 32 pixels
  tray_high.ico  icon 129, the tray image at high antenna gain: 16, 20, 24 and 32 pixels
  tray_paused_low.ico, tray_paused_high.ico
                 icons 130 and 131, the same two with a pause mark, shown while rotation is
                 paused (with [System] ShowPauseMark): 16, 20, 24 and 32 pixels

The shell's small icons are 16 pixels at 96 dpi, 20 at 120, 24 at 144 and 32 at 192; each of
those sizes is drawn on its own pixel grid, so that no edge of it is a stretched pixel.

The glyph is an upright tablet between two clockwise rotation arrows; the two tray images differ
only in colour, so the gain can be read from the notification area at a glance. The pause mark
is a light badge with a dark outline and two dark bars in the bottom right corner, over the
lower end of the right-hand arrow; the screen and the other arrow keep the gain's colour. Windows 7's
taskbar is light (Windows 7 Basic, Classic) or dark glass (Aero), so every shape has a light
part and a dark part: the tablet a light frame inside a dark outline, the arrows a bright fill
inside a dark outline. Whatever the taskbar, one of the two stands out, and the screen and the
arrows carry the colour. Every image is 32 bits per pixel with an alpha channel. Standard library
only; the output is the same on every run.

    python3 res/make_icons.py           writes the icons and the preview
    python3 res/make_icons.py --check   the committed files are what the script draws, and each
                                        tray image stands out on both taskbars (exit 1 if not)

Standing out is measured: at least 70% of the glyph's edge pixels, or the pixel inside each,
contrast with the taskbar by 4.5:1 or more (the earlier drawing, dark frame and deep blue, had
none on the dark taskbar and 58% on the light one).
"""

import math
import struct
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
PREVIEW = HERE.parent / "docs" / "tray-icons.png"

OUTLINE = (0x14, 0x18, 0x1E)  # around every shape: the edge on a light taskbar
FRAME = (0xF2, 0xF4, 0xF7)    # the tablet's frame: the edge on a dark taskbar
BUTTON = (0x14, 0x18, 0x1E)   # the home button
BLUE = (0x4A, 0x9E, 0xFF)     # low gain, and the program icon
GREEN = (0x2C, 0xD0, 0x4C)    # high gain

# Windows 7's taskbars: Basic and Classic are light, Aero glass over the default dark wallpaper
# is dark.
TASKBARS = (("light", (0xD9, 0xE4, 0xF1)), ("dark", (0x15, 0x20, 0x2C)))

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

    def __init__(self, start, end, radius, width, head):
        self.start, self.end = start, end
        self.radius, self.width, self.reach = radius, width, head
        t = math.radians(end)
        ex, ey = 0.5 + radius * math.cos(t), 0.5 + radius * math.sin(t)
        radial = (math.cos(t), math.sin(t))
        ahead = (-math.sin(t), math.cos(t))  # the direction of clockwise travel
        self.head = (
            (ex + ahead[0] * head, ey + ahead[1] * head),
            (ex + radial[0] * head * 0.85, ey + radial[1] * head * 0.85),
            (ex - radial[0] * head * 0.85, ey - radial[1] * head * 0.85),
        )

    def covers(self, x, y):
        if in_triangle(x, y, *self.head):
            return True
        dx, dy = x - 0.5, y - 0.5
        if abs(math.hypot(dx, dy) - self.radius) > self.width / 2:
            return False
        angle = math.degrees(math.atan2(dy, dx)) % 360
        return (angle - self.start) % 360 <= (self.end - self.start) % 360

    def near(self, x, y, distance):
        """A quick bound: could the arrow lie within the distance of (x, y)?"""
        return abs(math.hypot(x - 0.5, y - 0.5) - self.radius) <= self.reach + distance


# The small-icon sizes, each on its own pixel grid: the tablet (left, top, right, bottom), its
# corner, the frame's width around the screen and its chin below it, in pixels; the arcs'
# angles, and their radius, width and head. Every edge of the tablet, its screen and the arcs
# falls on a pixel's edge (at 16: a tablet 4 pixels wide with a 2-pixel screen, arcs 2 pixels
# wide, each with its 1-pixel outline), so that nothing blurs.
# The pause mark's badge (left, top, right, bottom, with its 1-pixel outline inside) and its two
# bars (left, right), from one row to another, in pixels.
GRIDS = {
    16: dict(tablet=(6, 1, 10, 15), corner=1.2, frame=1, chin=2, button=0,
             arcs=((328, 28), (148, 208)), radius=6, width=2, head=3,
             badge=(9, 9, 16, 16), bars=((11, 12), (13, 14)), bar_rows=(11, 14)),
    20: dict(tablet=(7, 1, 13, 19), corner=1.5, frame=1, chin=2, button=0,
             arcs=((326, 28), (146, 208)), radius=8, width=2, head=3.5,
             badge=(11, 11, 20, 20), bars=((13, 15), (16, 18)), bar_rows=(13, 18)),
    24: dict(tablet=(8, 1, 16, 23), corner=2, frame=1, chin=3, button=0,
             arcs=((320, 28), (140, 208)), radius=9.5, width=3, head=4.5,
             badge=(13, 13, 24, 24), bars=((16, 18), (19, 21)), bar_rows=(16, 21)),
    32: dict(tablet=(10, 3, 22, 29), corner=2.5, frame=2, chin=3, button=1.6,
             arcs=((300, 28), (120, 208)), radius=12.5, width=3, head=4,
             badge=(18, 18, 32, 32), bars=((21, 24), (26, 29)), bar_rows=(21, 29)),
}
SMALL_SIZES = tuple(GRIDS)


class Layout:
    """Where the shapes lie at one size: a small-icon size on its grid (GRIDS), a larger icon
    with room for a roomier tablet in fractions of the icon."""

    def __init__(self, size):
        p = 1.0 / size
        grid = GRIDS.get(size)
        if grid:
            self.tablet = tuple(v * p for v in grid["tablet"])  # left, top, right, bottom
            self.corner = grid["corner"] * p
            self.frame, self.chin = grid["frame"] * p, grid["chin"] * p
            self.button = grid["button"] * p
            r, w, h = grid["radius"] * p, grid["width"] * p, grid["head"] * p
            self.arrows = tuple(Arrow(a, b, r, w, h) for a, b in grid["arcs"])
            self.button_y = self.tablet[3] - self.frame - self.chin / 2  # amid the chin
            self.badge = tuple(v * p for v in grid["badge"])
            self.bars = tuple((a * p, b * p) for a, b in grid["bars"])
            self.bar_rows = tuple(v * p for v in grid["bar_rows"])
        else:
            self.tablet = (0.32, 0.12, 0.68, 0.88)
            self.corner = 0.08
            self.frame, self.chin, self.button = 0.055, 0.08, 0.05
            self.button_y = self.tablet[3] - 0.065
            self.arrows = (Arrow(300, 28, 0.39, 0.1, 0.13), Arrow(120, 208, 0.39, 0.1, 0.13))
        left, top, right, bottom = self.tablet

        def in_tablet(x, y):
            return in_rounded_rect(x, y, left, top, right, bottom, self.corner)

        def on_arrow(x, y):
            return any(arrow.covers(x, y) for arrow in self.arrows)

        in_tablet.near = lambda x, y, d: left - d <= x <= right + d and top - d <= y <= bottom + d
        on_arrow.near = lambda x, y, d: any(arrow.near(x, y, d) for arrow in self.arrows)
        self.in_tablet, self.on_arrow = in_tablet, on_arrow


def around(test, x, y, distance):
    """Whether a shape lies within the distance of (x, y): the shape grown by an outline."""
    if not test.near(x, y, distance):
        return False
    if test(x, y):
        return True
    for k in range(12):
        a = math.pi * k / 6
        if test(x + distance * math.cos(a), y + distance * math.sin(a)):
            return True
    return False


def pause_mark_at(x, y, size, layout):
    """The pause mark's colour at (x, y), or None outside its badge."""
    line = 1.0 / size
    left, top, right, bottom = layout.badge
    if not (left <= x < right and top <= y < bottom):
        return None
    if x < left + line or x >= right - line or y < top + line or y >= bottom - line:
        return OUTLINE
    if layout.bar_rows[0] <= y < layout.bar_rows[1] and any(a <= x < b for a, b in layout.bars):
        return BUTTON
    return FRAME


def colour_at(x, y, screen, size, layout):
    """The colour of the topmost shape at (x, y), or None where the icon is transparent."""
    line = 1.0 / size  # one pixel of outline at every size
    left, top, right, bottom = layout.tablet
    if layout.in_tablet(x, y):
        inset = layout.frame
        button = layout.button
        if button and (x - 0.5) ** 2 + (y - layout.button_y) ** 2 <= button ** 2 / 2:
            return BUTTON
        low = layout.chin  # the frame's chin, where the button sits
        if left + inset <= x <= right - inset and top + inset <= y <= bottom - inset - low:
            return screen
        return FRAME
    if around(layout.in_tablet, x, y, line):
        return OUTLINE
    if around(layout.in_tablet, x, y, 1.6 * line):
        return None  # a clear gap keeps the arrows apart from the tablet
    if layout.on_arrow(x, y):
        return screen
    if around(layout.on_arrow, x, y, line):
        return OUTLINE
    return None


def with_pause_mark(size, rows):
    """The rows with the pause mark on top. Its edges lie on the pixels' edges, so each of its
    pixels is one colour, opaque: the pixel's centre tells it."""
    layout = Layout(size)
    marked = []
    for py, row in enumerate(rows):
        row = bytearray(row)
        for px in range(size):
            c = pause_mark_at((px + 0.5) / size, (py + 0.5) / size, size, layout)
            if c is not None:
                row[4 * px:4 * px + 4] = bytes((c[2], c[1], c[0], 255))
        marked.append(bytes(row))
    return marked


def render(size, screen):
    """Rows of straight (not premultiplied) BGRA pixels, top row first."""
    rows = []
    n = SUPERSAMPLE
    layout = Layout(size)
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = 0
            covered = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size,
                                  screen, size, layout)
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


def png(width, height, rows):
    """A PNG of rows of RGB bytes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def composite(pixel, background):
    """A straight BGRA pixel over an RGB background."""
    b, g, r, a = pixel
    return tuple(round((c * a + bg * (255 - a)) / 255) for c, bg in zip((r, g, b), background))


def preview(images):
    """Each tray image on each taskbar at every small-icon size, at its own size and enlarged
    four times (pixel for pixel): the way it shows in the notification area at 96, 120, 144 and
    192 dpi, and the way one can see its pixels."""
    zoom, pad = 4, 8
    largest = max(SMALL_SIZES)
    cell = largest * zoom + largest + 3 * pad
    width = pad + cell * len(SMALL_SIZES)
    row_height = largest * zoom + 2 * pad
    canvas = []
    for _, background in TASKBARS:
        for rendered in images:
            band = [[background] * width for _ in range(row_height)]
            for i, (size, rows) in enumerate(rendered):
                x0 = pad + i * cell
                for y in range(size):
                    for x in range(size):
                        c = composite(rows[y][4 * x:4 * x + 4], background)
                        band[pad + y][x0 + x] = c  # as the taskbar shows it
                        for dy in range(zoom):
                            for dx in range(zoom):
                                band[pad + y * zoom + dy][x0 + largest + pad + x * zoom + dx] = c
            canvas += band
    return png(width, len(canvas), [b"".join(bytes(c) for c in row) for row in canvas])


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def standing_out(rows, background):
    """The share of the glyph's outer edge (its pixels next to a clear one) that stands out from
    the taskbar by a contrast of at least 4.5:1, counting a pixel's inner neighbours too: the
    glyph's outline is seen where either its outer ring or the ring inside it contrasts."""
    size = len(rows)
    alpha = [[rows[y][4 * x + 3] for x in range(size)] for y in range(size)]
    colour = [[composite(rows[y][4 * x:4 * x + 4], background) for x in range(size)]
              for y in range(size)]
    def opaque(x, y):
        return 0 <= x < size and 0 <= y < size and alpha[y][x] >= 128
    edge = seen = 0
    for y in range(size):
        for x in range(size):
            if not opaque(x, y):
                continue
            near = [(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
            if all(opaque(*p) for p in near):
                continue
            edge += 1
            inner = [p for p in near if opaque(*p)] + [(x, y)]
            if any(contrast(colour[py][px], background) >= 4.5 for px, py in inner):
                seen += 1
    return seen / edge if edge else 0.0


def drawn():
    icons = {}
    tray = []
    plain = {(s, c): render(s, c) for s in SMALL_SIZES for c in (BLUE, GREEN)}
    plain[(48, BLUE)] = render(48, BLUE)
    for name, colour, sizes, paused in (("orientix.ico", BLUE, SMALL_SIZES + (48,), False),
                                        ("tray_low.ico", BLUE, SMALL_SIZES, False),
                                        ("tray_high.ico", GREEN, SMALL_SIZES, False),
                                        ("tray_paused_low.ico", BLUE, SMALL_SIZES, True),
                                        ("tray_paused_high.ico", GREEN, SMALL_SIZES, True)):
        rendered = [(s, plain[(s, colour)]) for s in sizes]
        if paused:
            rendered = [(s, with_pause_mark(s, rows)) for s, rows in rendered]
        icons[name] = rendered
        if name.startswith("tray"):
            tray.append((name, rendered))
    return icons, tray


def ico_bytes(rendered):
    entries = b""
    data = b""
    offset = 6 + 16 * len(rendered)
    for size, rows in rendered:
        blob = dib(size, rows)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob),
                               offset + len(data))
        data += blob
    return struct.pack("<HHH", 0, 1, len(rendered)) + entries + data


def main():
    icons, tray = drawn()
    files = {HERE / name: ico_bytes(rendered) for name, rendered in icons.items()}
    files[PREVIEW] = preview([rows for _, rows in tray])
    if sys.argv[1:] == ["--check"]:
        ok = True
        for path, content in files.items():
            if not path.exists() or path.read_bytes() != content:
                print(f"{path} is not what res/make_icons.py draws: run it and commit the result")
                ok = False
        for name, rendered in tray:
            for size, rows in rendered:
                for taskbar, background in TASKBARS:
                    share = standing_out(rows, background)
                    print(f"{name} at {size} pixels on the {taskbar} taskbar: {share:.0%} of its "
                          "edge stands out")
                    if share < 0.7:
                        ok = False
        sys.exit(0 if ok else 1)
    for path, content in files.items():
        path.write_bytes(content)
        print(f"wrote {path.relative_to(HERE.parent)}")


if __name__ == "__main__":
    main()
