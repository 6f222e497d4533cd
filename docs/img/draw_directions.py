#!/usr/bin/env python3
"""Draws the pictures of the forbidden directions for the user guides: one tablet for each of
setting.ini's DirectioLimit_0, _90, _180 and _270, held the way that direction would show the
picture, with the picture upright on it and crossed out.

  direction-0.svg     landscape, as the tablet is usually held
  direction-90.svg    portrait: the tablet turned a quarter turn clockwise from landscape, so
                      the edge that is on the left in landscape is on top
  direction-180.svg   landscape upside down: the edge that is at the bottom in landscape is on top
  direction-270.svg   portrait: a quarter turn anticlockwise, the edge on the right in landscape
                      on top

The tablet's landscape top edge carries a dot (where a camera sits on many tablets) and the
landscape bottom edge a bar, so the same two marks show in every picture where the tablet's
edges went. The direction names the picture's rotation as Windows counts it (clockwise, in
degrees): at 90 the picture's top lies along the edge that is on the left in landscape.

    python3 docs/img/draw_directions.py           writes the pictures beside this script
    python3 docs/img/draw_directions.py --check   the committed pictures are what it draws
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent

W, H = 120, 120          # each picture
LONG, SHORT = 92, 60     # the tablet in landscape
FRAME = 9
INK = "#1f2933"
SCREEN = "#4a9eff"
PICTURE = "#f2f4f7"
NO = "#d62828"


def tablet(direction):
    """The tablet drawn in landscape around (0, 0) and turned by the direction, clockwise."""
    x, y = -LONG / 2, -SHORT / 2
    parts = [
        f'<rect x="{x}" y="{y}" width="{LONG}" height="{SHORT}" rx="8" fill="{PICTURE}" '
        f'stroke="{INK}" stroke-width="3"/>',
        f'<rect x="{x + FRAME}" y="{y + FRAME}" width="{LONG - 2 * FRAME}" '
        f'height="{SHORT - 2 * FRAME}" fill="{SCREEN}"/>',
        # the marks of the landscape top (a dot) and bottom (a bar) edges
        f'<circle cx="0" cy="{y + FRAME / 2 + 0.75}" r="3" fill="{INK}"/>',
        f'<rect x="-14" y="{-y - FRAME / 2 - 2.25}" width="28" height="3.5" rx="1.75" '
        f'fill="{INK}"/>',
    ]
    return f'<g transform="rotate({direction})">{"".join(parts)}</g>'


def upright_picture():
    """What the screen shows, upright whatever the tablet's turn: a house, roof up."""
    return (f'<path d="M -14 4 L 0 -10 L 14 4 Z" fill="{PICTURE}" stroke="{INK}" '
            f'stroke-width="2" stroke-linejoin="round"/>'
            f'<rect x="-9" y="4" width="18" height="12" fill="{PICTURE}" stroke="{INK}" '
            f'stroke-width="2"/>')


def crossed_out():
    return (f'<circle cx="0" cy="0" r="19" fill="none" stroke="{NO}" stroke-width="4"/>'
            f'<line x1="-13.4" y1="13.4" x2="13.4" y2="-13.4" stroke="{NO}" stroke-width="4"/>')


def picture(direction):
    title = {0: "landscape", 90: "portrait, the left edge of landscape on top",
             180: "landscape upside down", 270: "portrait, the right edge of landscape on top"}
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" '
            f'viewBox="0 0 {W} {H}">'
            f'<title>DirectioLimit_{direction}: {title[direction]}</title>'
            f'<g transform="translate({W / 2} {H / 2})">'
            f'{tablet(direction)}{upright_picture()}{crossed_out()}</g></svg>\n')


def main():
    files = {HERE / f"direction-{d}.svg": picture(d) for d in (0, 90, 180, 270)}
    if sys.argv[1:] == ["--check"]:
        stale = [p for p, text in files.items()
                 if not p.exists() or p.read_text(encoding="utf-8") != text]
        for p in stale:
            print(f"{p} is not what docs/img/draw_directions.py draws: run it and commit the result")
        sys.exit(1 if stale else 0)
    for path, text in files.items():
        path.write_text(text, encoding="utf-8")
        print(f"wrote {path.relative_to(HERE.parent.parent)}")


if __name__ == "__main__":
    main()
