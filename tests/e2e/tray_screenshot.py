#!/usr/bin/env python3
"""The tray icon of orientix.exe on the screen under Wine, at 96, 120, 144 and 192 dpi (the
prefix's LogPixels): orientix.exe runs in a Wine virtual desktop, whose taskbar shows the
notification area, and a screenshot of the X server (xwd) must show, in the notification area,
the image drawn for the shell's small-icon size (16, 20, 24, 32 pixels) of res/tray_low.ico or
res/tray_high.ico, composited over the taskbar, and not a 16-pixel image stretched to that size.
Each screenshot is kept as tray-<dpi>.png in the output folder.

    tray_screenshot.py WINE_RUN PROGRAM_FILES RES OUTPUT

WINE_RUN is scripts/wine-run; PROGRAM_FILES the folder with orientix.exe, KVD71A9.dll (the access
library's stand-in), Language.ini and the language folders; RES the folder with the icon files.
It runs in a Wine prefix of its own, OUTPUT/prefix, into whose registry it puts the maker's
installation that orientix.exe needs to become resident. Exit code 0 when every size shows as drawn.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

DESKTOP = (640, 480)
CASES = tuple(c for c in ((96, 16), (120, 20), (144, 24), (192, 32))
              if not os.environ.get("TRAY_DPI") or str(c[0]) == os.environ["TRAY_DPI"])
# Wine blends the icon over the taskbar itself: its rounding may differ from ours by a little.
BLEND_SLACK = 6


def ico_image(path, size):
    """Rows of (b, g, r, a) of the image of that size, top row first."""
    data = Path(path).read_bytes()
    count = struct.unpack_from("<H", data, 4)[0]
    for i in range(count):
        width, = struct.unpack_from("<B", data, 6 + 16 * i)
        offset, = struct.unpack_from("<I", data, 6 + 16 * i + 12)
        if width != size:
            continue
        start = offset + 40
        stride = size * 4
        rows = []
        for row in range(size - 1, -1, -1):
            line = data[start + row * stride:start + (row + 1) * stride]
            rows.append([tuple(line[4 * x:4 * x + 4]) for x in range(size)])
        return rows
    raise SystemExit(f"{path} has no image of {size} pixels")


def stretched(rows, size):
    """A smaller image stretched to the size, as a shell stretches one (nearest pixel)."""
    n = len(rows)
    return [[rows[y * n // size][x * n // size] for x in range(size)] for y in range(size)]


def over(pixel, background):
    b, g, r, a = pixel
    return tuple((c * a + k * (255 - a)) / 255 for c, k in zip((r, g, b), background))


def screenshot(display):
    """The X server's screen as rows of (r, g, b)."""
    raw = subprocess.run(["xwd", "-root", "-silent", "-display", display], check=True,
                         capture_output=True).stdout
    header = struct.unpack(">25I", raw[:100])
    size, width, height = header[0], header[4], header[5]
    bits, stride, colours = header[11], header[12], header[19]
    pixels = raw[size + 12 * colours:]
    step = 4 if bits == 32 else 3
    return [[(line[x * step + 2], line[x * step + 1], line[x * step])
             for x in range(width)]
            for line in (pixels[y * stride:(y + 1) * stride] for y in range(height))]


def write_png(path, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" +
                           chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2,
                                                      0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def difference(screen, x0, y0, image, background):
    """The largest difference of a channel between the screen there and the image over the
    taskbar."""
    worst = 0
    for y, row in enumerate(image):
        line = screen[y0 + y]
        for x, pixel in enumerate(row):
            want = over(pixel, background)
            got = line[x0 + x]
            worst = max(worst, max(abs(g - w) for g, w in zip(got, want)))
            if worst > 64:
                return worst
    return worst


def find(screen, images, size):
    """The best place, in the taskbar's right end, of each image: (difference, x, y, name)."""
    width, height = DESKTOP
    background = screen[height - 4][width // 2]  # the taskbar, away from its buttons
    best = None
    for name, image in images:
        for y in range(height - 34, height - size + 1):
            for x in range(width - size - 30, width - size + 1):
                d = difference(screen, x, y, image, background)
                if best is None or d < best[0]:
                    best = (d, x, y, name)
    return best


def main():
    wine_run, program, res, output = (Path(a) for a in sys.argv[1:5])
    output.mkdir(parents=True, exist_ok=True)

    # A prefix of its own: a Wine virtual desktop lives as long as its server, so each size
    # ends the server, which the other tests' primed server must not see.
    prefix = output / "prefix"
    env = dict(os.environ, ORIENTIX_WINEPREFIX=str(prefix), WINEPREFIX=str(prefix))
    # And an X server of its own (scripts/wine-run starts one for the prefix): the other
    # prefixes' tests look at their screen and click on it meanwhile.
    env.pop("DISPLAY", None)
    marker = Path(str(prefix) + ".display")
    wineserver = Path(os.environ.get("ORIENTIX_WINE", "/usr/lib/wine/wine64")).parent / "wineserver"

    def wine(*args, **kw):
        return subprocess.run([str(wine_run), *args], stdin=subprocess.DEVNULL,
                              capture_output=True, env=env, **kw)

    def end_server():
        subprocess.run([str(wineserver), "-k"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True)

    wine("cmd", "/c", "exit")  # makes the prefix, and starts an X server when there is none
    # The marker holds the display's number and the server's process.
    display_number, _, server = marker.read_text().strip().partition(" ")
    display = ":" + display_number

    folder = Path(tempfile.mkdtemp(prefix="orientix-tray-"))
    for name in ("orientix.exe", "KVD71A9.dll", "Language.ini"):
        shutil.copy(program / name, folder / name)
    for language in ("English", "German"):
        (folder / language).mkdir()
        shutil.copy(program / language / "setting.ini", folder / language / "setting.ini")
    windows_folder = "Z:" + str(folder).replace("/", "\\")
    keys = [
        (r"HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk", "DisplayName", "REG_SZ",
         "Korvane Shock Sensor Filter"),
        (r"HKLM\SOFTWARE\Korvane\KVD71A9", "InstPath", "REG_SZ", windows_folder),
        (r"HKLM\SOFTWARE\Korvane\KVD71A9", "DllName", "REG_SZ", "KVD71A9.dll"),
        (r"HKLM\Software\Korvane\PXM", "InstallDir", "REG_SZ", r"C:\Program Files\Korvane\PXM"),
        (r"HKLM\Software\Korvane\PXM", "Type", "REG_DWORD", "4"),
    ]
    failures = 0
    try:
        for key, name, kind, value in keys:
            wine("reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f", check=True)
        low = res / "tray_low.ico"
        high = res / "tray_high.ico"
        for dpi, size in CASES:
            wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                 "REG_DWORD", "/d", str(dpi), "/f", check=True)
            drawn = [("tray_low.ico", ico_image(low, size)),
                     ("tray_high.ico", ico_image(high, size))]
            smaller = [(f"{name} at 16 pixels, stretched", stretched(ico_image(path, 16), size))
                       for name, path in (("tray_low.ico", low), ("tray_high.ico", high))]
            desktop = subprocess.Popen(
                [str(wine_run), "explorer", f"/desktop=OrientixTray{dpi},{DESKTOP[0]}x{DESKTOP[1]}",
                 windows_folder + "\\orientix.exe"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                env=env)
            found = None
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                time.sleep(1)
                screen = screenshot(display)
                found = find(screen, drawn, size)
                if found[0] <= BLEND_SLACK:
                    break
            write_png(output / f"tray-{dpi}.png", screen)
            wine(windows_folder + "\\orientix.exe", "/e", timeout=60)
            end_server()
            desktop.wait(timeout=30)
            d, x, y, name = found
            as_stretched = min(difference(screen, x, y, image, screen[DESKTOP[1] - 4][DESKTOP[0] // 2])
                               for _, image in smaller)
            # At 16 pixels the drawn image is the 16-pixel one: nothing to tell apart.
            if d <= BLEND_SLACK and (size == 16 or as_stretched > 3 * BLEND_SLACK):
                print(f"  ok   {dpi} dpi: the {size}-pixel image of {name} at ({x}, {y}) "
                      f"(within {d}; a 16-pixel one stretched would differ by {as_stretched})")
            else:
                print(f"FAILED: {dpi} dpi: no {size}-pixel drawn image in the notification area "
                      f"(best {name} at ({x}, {y}), off by {d}; stretched 16 off by "
                      f"{as_stretched}); see {output / f'tray-{dpi}.png'}")
                failures += 1
    finally:
        wine("reg", "delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")
        for key in (r"HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk",
                    r"HKLM\SOFTWARE\Korvane", r"HKCU\Software\Korvane"):
            wine("reg", "delete", key, "/f")
        end_server()
        shutil.rmtree(folder, ignore_errors=True)
        if server.isdigit():
            try:
                os.kill(int(server), 15)
            except OSError:
                pass
        marker.unlink(missing_ok=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
