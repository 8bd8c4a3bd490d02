#!/usr/bin/env python3
"""Draws the clip strip's scroll bar pieces (arrows and thumb, each with an
8-bit mask), the spin buttons' faces, the edit frame, the clip strip's background and the transport and delete
buttons' face strips as small PNGs into the module's resource bitmaps. Run again
after changing a shape; the output is committed."""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels, grey=False):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            p = pixels(x, y)
            raw.extend([p] if grey else p)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", width, height, 8, 0 if grey else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


CELL = 14
THUMB_H = 10
CAP = 5
# Arrow face per state row: normal, pressed, disabled, hover.
FACES = [(150, 156, 172), (96, 104, 124), (82, 84, 92), (196, 204, 224)]
GLYPHS = [(32, 34, 44), (240, 240, 250), (120, 122, 130), (20, 20, 30)]


def in_triangle(cx, cy, left):
    # A small triangle pointing left (first arrow) or right (second arrow).
    dx = cx - 7 if left else 7 - cx
    return -3 <= dx <= 3 and abs(cy - 7) <= (dx + 3) * 0.8 + 0.5


def arrow_pixel(x, y):
    col, row = x // CELL, y // CELL
    cx, cy = x % CELL + 0.5, y % CELL + 0.5
    if in_triangle(cx - 0.5 if col == 0 else cx - 0.5, cy - 0.5, col == 0):
        return GLYPHS[row]
    shade = 1.0 - (cy / CELL) * 0.25
    return tuple(int(c * shade) for c in FACES[row])


def arrow_mask(x, y):
    cx, cy = x % CELL + 0.5 - 7, y % CELL + 0.5 - 7
    d = math.hypot(cx, cy)
    return max(0, min(255, int((6.8 - d) * 255)))


def thumb_pixel(x, y):
    shade = 1.0 - abs(y + 0.5 - THUMB_H / 2) / THUMB_H * 0.8
    return (int(110 * shade), int(150 * shade), int(220 * shade))


def cap_mask(start):
    def mask(x, y):
        # Rounded end: distance from the cap's inner edge centre.
        dx = (CAP - x - 0.5) if start else (x + 0.5)
        dy = y + 0.5 - THUMB_H / 2
        d = math.hypot(max(0.0, dx - (CAP - THUMB_H / 2)), dy)
        return max(0, min(255, int((THUMB_H / 2 - d) * 255)))
    return mask


SPIN_FACE = (70, 76, 92)
SPIN_PRESSED = (46, 50, 62)
SPIN_GLYPH = (236, 238, 244)


def spin_arrow(cw, ch, up_first, vertical):
    # Cell (col, row): vertical bitmaps hold the first arrow in column 0 and
    # the second in column 1, normal and pressed in rows 0 and 1 (rows 2
    # and 3 repeat them); horizontal ones the arrows in rows 0 and 1 and
    # the states in columns 0 and 1 (column 2 repeats column 0).
    def pixel(x, y):
        col, row = x // cw, y // ch
        cx, cy = x % cw + 0.5, y % ch + 0.5
        if vertical:
            second, pressed = col == 1, row % 2 == 1
        else:
            second, pressed = row == 1, col == 1
        face = SPIN_PRESSED if pressed else SPIN_FACE
        if cx < 1 or cy < 1 or cx > cw - 1 or cy > ch - 1:
            return (24, 26, 32)
        if vertical:
            d = (cy - ch / 2) if not second else (ch / 2 - cy)
            inside = abs(cx - cw / 2) <= d + 2.5 and abs(d) <= 2.5
        else:
            d = (cx - cw / 2) if not second else (cw / 2 - cx)
            inside = abs(cy - ch / 2) <= d + 2.5 and abs(d) <= 2.5
        return SPIN_GLYPH if inside else face
    return pixel


def edit_frame(x, y):
    # 3 x 3 cells of 3 x 3 pixels: a dark outer line, a lighter bevel and
    # the field's white at the inner edge.
    ring = min(x, y, 8 - x, 8 - y)
    return [(20, 22, 28), (110, 118, 140), (255, 255, 255)][min(ring, 2)]


STRIP_H = 160


def strip_back(part):
    # The clip strip's bed: a dark band with a lighter rim at the top and
    # bottom and, on the end pieces, rounded ends.
    def pixel(x, y):
        rim = min(y, STRIP_H - 1 - y)
        if part == "left":
            rim = min(rim, x)
        elif part == "right":
            rim = min(rim, 31 - x)
        base = 34 + int(10 * (1.0 - y / STRIP_H))
        if rim < 1:
            return (16, 16, 22)
        if rim < 3:
            return (70, 74, 92)
        return (base, base, base + 8)
    return pixel


# Transport buttons: face strips of four state rows (normal, down,
# disabled, hot), one column per button, with 8-bit masks giving their
# shape (ellipse, or a rounded box for the plain step buttons).
BTN_FACE = [(74, 78, 92), (40, 120, 200), (52, 54, 62), (98, 104, 124)]
BTN_INK = [(235, 235, 240), (255, 255, 255), (112, 112, 120), (255, 255, 255)]


def tri(x, y, x0, cy, w, hh, right):
    # A triangle of width w and half height hh from x0, pointing right or left.
    if x < x0 or x > x0 + w:
        return False
    d = (x0 + w - x) if right else (x - x0)
    return abs(y - cy) <= d * hh / w


def bar(x, y, x0, cy, hh):
    return x0 <= x <= x0 + 2 and abs(y - cy) <= hh


BTN_GLYPHS = {
    "back2": lambda x, y, cx, cy: tri(x, y, cx - 7, cy, 7, 5, False) or tri(x, y, cx, cy, 7, 5, False),
    "markback": lambda x, y, cx, cy: bar(x, y, cx - 6, cy, 5) or tri(x, y, cx - 3, cy, 8, 5, False),
    "back": lambda x, y, cx, cy: tri(x, y, cx - 4, cy, 8, 5, False),
    "fwd": lambda x, y, cx, cy: tri(x, y, cx - 4, cy, 8, 5, True),
    "markfwd": lambda x, y, cx, cy: tri(x, y, cx - 5, cy, 8, 5, True) or bar(x, y, cx + 4, cy, 5),
    "fwd2": lambda x, y, cx, cy: tri(x, y, cx - 7, cy, 7, 5, True) or tri(x, y, cx, cy, 7, 5, True),
    "play": lambda x, y, cx, cy: tri(x, y, cx - 4, cy, 9, 6, True),
    "stop": lambda x, y, cx, cy: abs(x - cx) <= 4.5 and abs(y - cy) <= 4.5,
    "delete": lambda x, y, cx, cy: max(abs(x - cx), abs(y - cy)) <= 7 and
    (abs((x - cx) - (y - cy)) <= 1.6 or abs((x - cx) + (y - cy)) <= 1.6),
    "clips": lambda x, y, cx, cy: bar(x, y, cx - 10, cy, 6) or tri(x, y, cx - 4, cy, 9, 6, True) or bar(x, y, cx + 8, cy, 6),
}


def button_strip(cw, ch, glyphs):
    def pixel(x, y):
        col, row = x // cw, y // ch
        u, v = x % cw + 0.5, y % ch + 0.5
        if BTN_GLYPHS[glyphs[col]](u, v, cw / 2, ch / 2):
            return BTN_INK[row]
        shade = 1.15 - (v / ch) * 0.3
        return tuple(min(255, int(c * shade)) for c in BTN_FACE[row])
    return pixel


def button_mask(cw, ch, elliptic):
    def mask(x, y):
        u, v = x % cw + 0.5, y % ch + 0.5
        if elliptic[(x // cw)]:
            d = math.hypot((u - cw / 2) / (cw / 2), (v - ch / 2) / (ch / 2))
            return max(0, min(255, int((1.0 - d) * cw * 0.5 * 255)))
        r = 5.0
        dx = max(0.0, abs(u - cw / 2) - (cw / 2 - r))
        dy = max(0.0, abs(v - ch / 2) - (ch / 2 - r))
        return max(0, min(255, int((r - math.hypot(dx, dy)) * 255)))
    return mask


def main(out):
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "14108.png"), 2 * CELL, 4 * CELL, arrow_pixel)
    write_png(os.path.join(out, "14107.png"), 2 * CELL, 4 * CELL, arrow_mask, grey=True)
    write_png(os.path.join(out, "14104.png"), CAP, THUMB_H, thumb_pixel)
    write_png(os.path.join(out, "14103.png"), CAP, THUMB_H, cap_mask(True), grey=True)
    write_png(os.path.join(out, "14106.png"), 4, THUMB_H, thumb_pixel)
    write_png(os.path.join(out, "14105.png"), 4, THUMB_H, lambda x, y: 255, grey=True)
    write_png(os.path.join(out, "14102.png"), CAP, THUMB_H, thumb_pixel)
    write_png(os.path.join(out, "14101.png"), CAP, THUMB_H, cap_mask(False), grey=True)
    # Spin buttons: vertical 16 x 20 (two 16 x 10 arrows), horizontal 24 x 16.
    write_png(os.path.join(out, "16901.png"), 32, 40, spin_arrow(16, 10, True, True))
    write_png(os.path.join(out, "16902.png"), 30, 20, spin_arrow(10, 10, True, False))
    write_png(os.path.join(out, "16903.png"), 16, 20, lambda x, y: (24, 26, 32))
    write_png(os.path.join(out, "16904.png"), 24, 16, lambda x, y: (24, 26, 32))
    write_png(os.path.join(out, "16920.png"), 9, 9, edit_frame)
    small = ["back2", "markback", "back", "fwd", "markfwd", "fwd2"]
    write_png(os.path.join(out, "11201.png"), 30 * 6, 28 * 4, button_strip(30, 28, small))
    write_png(os.path.join(out, "11202.png"), 30 * 6, 28 * 4,
              button_mask(30, 28, [False, True, True, True, True, False]), grey=True)
    wide = ["play", "stop", "clips"]
    write_png(os.path.join(out, "11203.png"), 42 * 3, 28 * 4, button_strip(42, 28, wide))
    write_png(os.path.join(out, "11204.png"), 42 * 3, 28 * 4, button_mask(42, 28, [True, True, True]), grey=True)
    write_png(os.path.join(out, "11205.png"), 36, 36 * 4, button_strip(36, 36, ["delete"]))
    write_png(os.path.join(out, "11206.png"), 36, 36 * 4, button_mask(36, 36, [True]), grey=True)
    # Clip strip background: left end, middle (repeated), right end.
    write_png(os.path.join(out, "13103.png"), 32, STRIP_H, strip_back("left"))
    write_png(os.path.join(out, "13104.png"), 16, STRIP_H, strip_back("middle"))
    write_png(os.path.join(out, "13105.png"), 32, STRIP_H, strip_back("right"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "bitmaps"))
