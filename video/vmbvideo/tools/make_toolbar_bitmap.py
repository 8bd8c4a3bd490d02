#!/usr/bin/env python3
"""Draws the video dialog's tool bar pictures as one strip of fourteen 16x16
cells (RGBA PNG) into the module's resource bitmaps as 21001.png. Cells in
order: capture mode, record, play, play selection, stop, previous mark,
previous frame, next frame, next mark, mark-in, mark-out, stop recording and
two spare cells. Run again after changing a shape; the output is committed."""
import os
import struct
import zlib

CELL = 16
COUNT = 14
SS = 4  # samples per pixel side

INK = (40, 48, 64)
RED = (208, 40, 40)
BLUE = (40, 96, 200)


def tri(px, py, x0, y0, x1, y1, x2, y2):
    def side(ax, ay, bx, by):
        return (px - bx) * (ay - by) - (ax - bx) * (py - by)
    d1, d2, d3 = side(x0, y0, x1, y1), side(x1, y1, x2, y2), side(x2, y2, x0, y0)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def rect(px, py, x0, y0, x1, y1):
    return x0 <= px < x1 and y0 <= py < y1


def circle(px, py, cx, cy, r):
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def right(px, py, x, w=6):
    return tri(px, py, x, 3, x + w, 8, x, 13)


def left(px, py, x, w=6):
    return tri(px, py, x + w, 3, x, 8, x + w, 13)


# Each shape answers the colour at a point of the cell (x, y in 0..16), or None.
SHAPES = [
    # capture mode: a camera
    lambda x, y: (INK if (rect(x, y, 1, 5, 11, 13) or tri(x, y, 11, 8, 15, 5, 15, 12)) and not circle(x, y, 6, 9, 2)
                  else BLUE if circle(x, y, 6, 9, 2) else None),
    # record
    lambda x, y: RED if circle(x, y, 8, 8, 5) else None,
    # play
    lambda x, y: INK if right(x, y, 4, 9) else None,
    # play selection: play between brackets
    lambda x, y: (BLUE if rect(x, y, 1, 3, 3, 13) or rect(x, y, 13, 3, 15, 13) else
                  INK if right(x, y, 5, 6) else None),
    # stop
    lambda x, y: INK if rect(x, y, 4, 4, 12, 12) else None,
    # previous mark: bar and arrow left
    lambda x, y: INK if rect(x, y, 2, 3, 4, 13) or left(x, y, 5, 4) or left(x, y, 9, 4) else None,
    # previous frame
    lambda x, y: INK if left(x, y, 3, 6) or rect(x, y, 11, 3, 13, 13) else None,
    # next frame
    lambda x, y: INK if rect(x, y, 3, 3, 5, 13) or right(x, y, 7, 6) else None,
    # next mark: arrow right and bar
    lambda x, y: INK if right(x, y, 3, 4) or right(x, y, 7, 4) or rect(x, y, 12, 3, 14, 13) else None,
    # mark-in: an opening bracket with a marker
    lambda x, y: (BLUE if rect(x, y, 4, 2, 6, 14) or rect(x, y, 4, 2, 10, 4) or rect(x, y, 4, 12, 10, 14) else
                  INK if tri(x, y, 8, 6, 13, 8, 8, 10) else None),
    # mark-out: a closing bracket with a marker
    lambda x, y: (BLUE if rect(x, y, 10, 2, 12, 14) or rect(x, y, 6, 2, 12, 4) or rect(x, y, 6, 12, 12, 14) else
                  INK if tri(x, y, 8, 6, 3, 8, 8, 10) else None),
    # stop recording
    lambda x, y: RED if rect(x, y, 3, 3, 13, 13) else None,
    lambda x, y: None,
    lambda x, y: None,
]


def pixel(cell, px, py):
    r = g = b = a = 0
    for sy in range(SS):
        for sx in range(SS):
            c = SHAPES[cell](px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
            if c:
                r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
    if not a:
        return (0, 0, 0, 0)
    return (r // a, g // a, b // a, 255 * a // (SS * SS))


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels(x, y))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "bitmaps", "21001.png")
    write_png(out, CELL * COUNT, CELL, lambda x, y: pixel(x // CELL, x % CELL, y))


if __name__ == "__main__":
    main()
