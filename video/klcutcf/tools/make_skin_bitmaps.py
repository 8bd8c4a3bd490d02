#!/usr/bin/env python3
"""Draws the clip strip's scroll bar pieces (arrows and thumb, each with an
8-bit mask), the spin buttons' faces, the edit frame, the clip strip's
background, the transport, delete and edit page buttons' face strips, the
OK and Cancel face and the frame bands of the panels and the dialog as small
PNGs into the module's resource bitmaps. Run again after changing a shape;
the output is committed."""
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


# Edit page buttons: 32 x 32 cells, one column per command of the page in
# the order of its rows (5983 + column): none, mark-in, mark-out, scene
# detection, scene options, keep the marked range, cut out the marked range.
def bracket(x, y, cx, cy, left):
    # "[" or "]" of a mark: an upright bar with feet toward the inside.
    bx = cx - 9 if left else cx + 7
    if abs(y - cy) > 9:
        return False
    if bx <= x <= bx + 2:
        return True
    foot = (bx <= x <= bx + 6) if left else (bx - 4 <= x <= bx + 2)
    return foot and (abs(y - cy) >= 7.5)


def film(x, y, cx, cy):
    # Three frames of a film strip with a cut between the second and third.
    if abs(y - cy) > 7 or abs(x - cx) > 11:
        return False
    if abs(y - cy) >= 5.5:
        return int(x) % 3 == 0
    return int(x - (cx - 11)) % 8 in (0, 7) or abs(x - (cx + 3.5)) <= 0.8


def gear(x, y, cx, cy):
    d = math.hypot(x - cx, y - cy)
    a = math.atan2(y - cy, x - cx)
    tooth = math.cos(a * 6) > 0.3
    return (4 <= d <= 8) or (tooth and 8 < d <= 10.5)


PAGE_GLYPHS = [
    lambda x, y, cx, cy: False,
    lambda x, y, cx, cy: bracket(x, y, cx, cy, True) or tri(x, y, cx - 2, cy, 9, 5, True),
    lambda x, y, cx, cy: bracket(x, y, cx, cy, False) or tri(x, y, cx - 7, cy, 9, 5, True),
    film,
    gear,
    # Keep: the marked range between its marks, filled.
    lambda x, y, cx, cy: bracket(x, y, cx, cy, True) or bracket(x, y, cx, cy, False) or
    (abs(x - cx) <= 4 and abs(y - cy) <= 4),
    # Cut out: a cross between the marks.
    lambda x, y, cx, cy: bracket(x, y, cx, cy, True) or bracket(x, y, cx, cy, False) or
    (abs(x - cx) <= 4.5 and abs(y - cy) <= 4.5 and
     (abs((x - cx) - (y - cy)) <= 1.2 or abs((x - cx) + (y - cy)) <= 1.2)),
]


def page_strip(x, y):
    col, row = x // 32, y // 32
    u, v = x % 32 + 0.5, y % 32 + 0.5
    if PAGE_GLYPHS[col](u, v, 16, 16):
        return BTN_INK[row]
    shade = 1.15 - (v / 32) * 0.3
    return tuple(min(255, int(c * shade)) for c in BTN_FACE[row])


# OK and Cancel: a rounded box of 24 x 24 per state row, cut into nine
# pieces of 8 x 8 and stretched by tiling to the button's size; light
# faces so that the black caption reads on them.
OK_FACE = [(206, 210, 222), (150, 186, 232), (120, 122, 130), (228, 232, 244)]
OK_RIM = [(96, 102, 122), (40, 96, 170), (80, 82, 90), (120, 150, 210)]


def ok_face(x, y):
    row = y // 24
    u, v = x + 0.5, y % 24 + 0.5
    r = 6.0
    dx = max(0.0, abs(u - 12) - (12 - r))
    dy = max(0.0, abs(v - 12) - (12 - r))
    if r - math.hypot(dx, dy) < 1.5:
        return OK_RIM[row]
    shade = 1.06 - (v / 24) * 0.12
    return tuple(min(255, int(c * shade)) for c in OK_FACE[row])


def ok_mask(x, y):
    u, v = x + 0.5, y % 24 + 0.5
    r = 6.0
    dx = max(0.0, abs(u - 12) - (12 - r))
    dy = max(0.0, abs(v - 12) - (12 - r))
    return max(0, min(255, int((r - math.hypot(dx, dy)) * 255)))


# Frame bands of the panels and the dialog, 5 pixels from the outside in:
# a dark edge, a steel-blue line and a shade down to the panel tile.
BAND = [(14, 14, 18), (86, 104, 150), (60, 72, 104), (44, 48, 62), (36, 38, 48)]


def band(ring):
    return BAND[max(0, min(4, ring))]


def corner(left, top):
    def pixel(x, y):
        rx = x if left else 4 - x
        ry = y if top else 4 - y
        return band(min(rx, ry))
    return pixel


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
    write_png(os.path.join(out, "11101.png"), 32 * 7, 32 * 4, page_strip)
    write_png(os.path.join(out, "11102.png"), 32 * 7, 32 * 4, button_mask(32, 32, [False] * 7), grey=True)
    write_png(os.path.join(out, "11207.png"), 24, 24 * 4, ok_face)
    write_png(os.path.join(out, "11208.png"), 24, 24 * 4, ok_mask, grey=True)
    # Panel bands: 14120 top-left block, 14121 top, 14122 left, 14123
    # top-right corner, 14124 right, 14125 bottom-left corner, 14126
    # bottom, 14127 bottom-right corner; the dialog's 14128 base tile,
    # 14129 left, 14130 right, 14131 bottom, 14132 and 14133 the bottom
    # corners (left, right).
    write_png(os.path.join(out, "14120.png"), 5, 5, corner(True, True))
    write_png(os.path.join(out, "14121.png"), 16, 5, lambda x, y: band(y))
    write_png(os.path.join(out, "14122.png"), 5, 16, lambda x, y: band(x))
    write_png(os.path.join(out, "14123.png"), 5, 5, corner(False, True))
    write_png(os.path.join(out, "14124.png"), 5, 16, lambda x, y: band(4 - x))
    write_png(os.path.join(out, "14125.png"), 5, 5, corner(True, False))
    write_png(os.path.join(out, "14126.png"), 16, 5, lambda x, y: band(4 - y))
    write_png(os.path.join(out, "14127.png"), 5, 5, corner(False, False))
    write_png(os.path.join(out, "14128.png"), 16, 16,
              lambda x, y: (26, 27, 34) if (x + y) % 4 else (30, 31, 39))
    write_png(os.path.join(out, "14129.png"), 5, 16, lambda x, y: band(x))
    write_png(os.path.join(out, "14130.png"), 5, 16, lambda x, y: band(4 - x))
    write_png(os.path.join(out, "14131.png"), 16, 5, lambda x, y: band(4 - y))
    write_png(os.path.join(out, "14132.png"), 5, 5, corner(True, False))
    write_png(os.path.join(out, "14133.png"), 5, 5, corner(False, False))
    # Clip strip background: left end, middle (repeated), right end.
    write_png(os.path.join(out, "13103.png"), 32, STRIP_H, strip_back("left"))
    write_png(os.path.join(out, "13104.png"), 16, STRIP_H, strip_back("middle"))
    write_png(os.path.join(out, "13105.png"), 32, STRIP_H, strip_back("right"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "bitmaps"))
