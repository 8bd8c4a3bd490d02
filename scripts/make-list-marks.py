#!/usr/bin/env python3
"""Draws the thumbnail list's and folder tree's marks into
resources/Vmb_Res/icons.

101 voice note / audio annotation, 102 the spare flag bit, 103 several
frames or pages, 104 shortcut, 105 EXIF data, 114 missing file (16x16);
144 the parent entry of the media layout (64x64); the folder tree's
folders with cached thumbnails, closed and open: 15131 and 15130 (the
folder's own), 15133 and 15132 (a folder below it).

Plain Python (zlib and struct only), so the pictures can be drawn again
anywhere: python3 scripts/make-list-marks.py
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "Vmb_Res", "icons")


class Canvas:
    def __init__(self, size):
        self.w = self.h = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            if len(c) == 3:
                c = c + (255,)
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1.0):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            r = width / 2
            for yy in range(int(y - r - 1), int(y + r + 2)):
                for xx in range(int(x - r - 1), int(x + r + 2)):
                    if (xx + 0.5 - x) ** 2 + (yy + 0.5 - y) ** 2 <= r * r:
                        self.put(xx, yy, c)

    def polygon(self, points, c):
        for y in range(self.h):
            for x in range(self.w):
                if inside(points, x + 0.5, y + 0.5):
                    self.put(x, y, c)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                    chunk(b"IEND", b""))


def inside(points, x, y):
    n = len(points)
    hit = False
    j = n - 1
    for i in range(n):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


INK = (40, 40, 48)
WHITE = (255, 255, 255)


def voice_note():
    # A loudspeaker with two sound waves.
    c = Canvas(16)
    blue = (30, 90, 190)
    c.rect(2, 5, 4, 10, blue)
    c.polygon([(4, 5), (9, 1.5), (9, 14.5), (4, 11)], blue)
    for r in (3.2, 5.6):
        for a in range(-50, 51, 4):
            t = math.radians(a)
            c.put(int(9.5 + r * math.cos(t)), int(8 + r * math.sin(t)), blue)
    return c


def spare_flag():
    # A small tag.
    c = Canvas(16)
    green = (40, 140, 70)
    c.polygon([(2, 6), (6, 2), (14, 2), (14, 14), (6, 14), (2, 10)], green)
    c.disc(6, 8, 1.5, WHITE)
    return c


def frames():
    # Three pages stacked.
    c = Canvas(16)
    for i, shade in enumerate(((150, 150, 160), (110, 110, 125), (60, 60, 80))):
        x0, y0 = 1 + 3 * i, 1 + 3 * i
        c.rect(x0, y0, x0 + 8, y0 + 8, WHITE)
        c.frame(x0, y0, x0 + 8, y0 + 8, shade)
    return c


def shortcut():
    # The shortcut arrow on a white square.
    c = Canvas(16)
    c.rect(1, 1, 14, 14, WHITE)
    c.frame(1, 1, 14, 14, INK)
    c.line(4.5, 12.5, 4.5, 9, INK, 1.6)
    c.line(4.5, 9, 10, 5, INK, 1.6)
    c.polygon([(7.5, 3.5), (12.5, 3.5), (12.5, 8.5)], INK)
    return c


def exif():
    # A small camera.
    c = Canvas(16)
    body = (70, 70, 85)
    c.rect(1, 5, 14, 13, body)
    c.rect(5, 3, 9, 4, body)
    c.rect(11, 6, 12, 6, (250, 210, 60))
    c.disc(7.5, 9, 3.2, WHITE)
    c.disc(7.5, 9, 2.0, (60, 120, 200))
    return c


def missing():
    # A red disc with a white cross: the file is gone.
    c = Canvas(16)
    c.disc(8, 8, 7.6, (150, 0, 0))
    c.disc(8, 8, 6.6, (220, 30, 30))
    c.line(5, 5, 11, 11, WHITE, 2.2)
    c.line(11, 5, 5, 11, WHITE, 2.2)
    return c


def parent_entry():
    # A folder with an arrow pointing up: one level up.
    c = Canvas(64)
    back = (214, 160, 40)
    front = (246, 200, 80)
    c.polygon([(4, 12), (24, 12), (29, 18), (60, 18), (60, 56), (4, 56)], back)
    c.polygon([(4, 24), (60, 24), (60, 56), (4, 56)], front)
    c.frame(4, 24, 60, 56, (170, 120, 20))
    green = (30, 120, 50)
    c.polygon([(32, 27), (47, 41), (38, 41), (38, 53), (26, 53), (26, 41), (17, 41)], green)
    return c


def tree_folder(open_, own):
    # A folder with a small picture in it: the thumbnails are cached (a whole
    # picture), or a folder below has some (a picture in the corner).
    c = Canvas(16)
    back = (200, 150, 40)
    front = (244, 196, 72)
    c.polygon([(1, 3), (6, 3), (7.5, 5), (15, 5), (15, 14), (1, 14)], back)
    if open_:
        c.polygon([(3, 8), (16, 8), (14, 14), (1, 14)], front)
    else:
        c.rect(1, 7, 14, 13, front)
    if own:
        c.rect(5, 8, 12, 13, WHITE)
        c.rect(6, 9, 11, 10, (90, 160, 230))
        c.rect(6, 11, 11, 12, (60, 150, 70))
        c.frame(5, 8, 12, 13, (80, 80, 90))
    else:
        c.rect(10, 10, 14, 14, WHITE)
        c.rect(11, 11, 13, 11, (90, 160, 230))
        c.rect(11, 12, 13, 13, (60, 150, 70))
        c.frame(10, 10, 14, 14, (80, 80, 90))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    for number, draw in ((101, voice_note), (102, spare_flag), (103, frames), (104, shortcut), (105, exif),
                         (114, missing), (144, parent_entry),
                         (15131, lambda: tree_folder(False, True)), (15130, lambda: tree_folder(True, True)),
                         (15133, lambda: tree_folder(False, False)), (15132, lambda: tree_folder(True, False))):
        draw().png(os.path.join(OUT, "%d.png" % number))
    return 0


if __name__ == "__main__":
    sys.exit(main())
