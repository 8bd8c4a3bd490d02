#!/usr/bin/env python3
"""Draws the slideshow order pane's pictures as PNG files: the toolbar strip
(22 x 20 cells, ten to a row), the separator and insertion marker between
slide cells, the music strip's track pieces and the small icons of the
strip (music note, silence; its narration and video icons are the
thumbnail list's). Pure Python, like
make_strips.py, whose PNG writer and glyphs it uses."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_strips import CELL, draw_cell, png  # noqa: E402


def blank(width, height):
    return [0] * (width * height * 4)


def put(pixels, width, x, y, colour, alpha=255):
    p = (y * width + x) * 4
    pixels[p:p + 4] = [colour[0], colour[1], colour[2], alpha]


def toolbar(path):
    cols, rows, cw, ch = 10, 3, 22, 20
    width, height = cols * cw, rows * ch
    pixels = blank(width, height)
    glyph = blank(CELL, CELL)
    for index in range(cols * rows):
        glyph = blank(CELL, CELL)
        draw_cell(glyph, CELL, 0, 0, index + 40)
        ox, oy = (index % cols) * cw + 3, (index // cols) * ch + 2
        for y in range(CELL):
            for x in range(CELL):
                p = (y * CELL + x) * 4
                if glyph[p + 3]:
                    put(pixels, width, ox + x, oy + y, glyph[p:p + 3])
    png(path, width, height, pixels)


def separator(path):
    """A small arrow pointing right, 8 x 16."""
    width, height = 8, 16
    pixels = blank(width, height)
    for y in range(height):
        reach = 7 - abs(y - 7.5) if 3 <= y <= 12 else -1
        for x in range(width):
            if 0 <= x <= reach:
                put(pixels, width, x, y, (110, 110, 110))
    png(path, width, height, pixels)


def marker(path):
    """The insertion marker: a bar with a notch in the middle, 8 x 32."""
    width, height = 8, 32
    pixels = blank(width, height)
    for y in range(height):
        for x in range(width):
            if 2 <= x <= 5 or (abs(y - 15.5) < 3 and abs(x - 3.5) <= 3):
                put(pixels, width, x, y, (40, 40, 40))
    png(path, width, height, pixels)


def track(path, piece, colour):
    """A 16 x 16 piece of a track: 'start' rounds the left end, 'end' the
    right end, 'middle' runs through (its columns 4 to 15 are stretched)."""
    width = height = 16
    pixels = blank(width, height)
    for y in range(height):
        for x in range(width):
            inside = 4 <= y <= 11
            if piece == "start":
                inside = inside and x >= 3 and not (x == 3 and y in (4, 11))
            elif piece == "end":
                inside = inside and x <= 12 and not (x == 12 and y in (4, 11))
            if inside:
                shade = 30 if y in (4, 5) else 0
                put(pixels, width, x, y, tuple(min(255, c + shade) for c in colour))
    png(path, width, height, pixels)


def icon(path, kind):
    width = height = 16
    pixels = blank(width, height)
    for y in range(height):
        for x in range(width):
            on = False
            colour = (0, 0, 0)
            if kind == "note":  # a quaver
                colour = (30, 30, 160)
                head = (x - 5) ** 2 + (y - 12) ** 2 <= 6
                stem = 7 <= x <= 8 and 2 <= y <= 12
                flag = 8 <= x <= 12 and 2 <= y <= 4 + (x - 8) // 2
                on = head or stem or flag
            elif kind == "silent":  # a crossed speaker
                speaker = (2 <= x <= 5 and 6 <= y <= 10) or (6 <= x <= 9 and abs(y - 8) <= x - 4)
                cross = 10 <= x <= 15 and (abs((x - 10) - (y - 5)) <= 0 or abs((x - 10) - (11 - y)) <= 0)
                on = speaker or cross
                colour = (200, 0, 0) if cross else (60, 60, 60)
            elif kind == "narration":  # a microphone
                colour = (160, 60, 0)
                on = ((x - 8) ** 2 / 6 + (y - 5) ** 2 / 16 <= 1) or (y == 13 and 5 <= x <= 11) or \
                     (x in (7, 8) and 10 <= y <= 13)
            elif kind == "video":  # a film frame
                colour = (20, 20, 20)
                holes = x in (1, 2, 13, 14) and y % 3 == 1
                on = 0 <= x <= 15 and 2 <= y <= 13 and not holes and not (5 <= x <= 10 and 5 <= y <= 10)
            if on:
                put(pixels, width, x, y, colour)
    png(path, width, height, pixels)


def main(out, icons):
    toolbar(os.path.join(out, "65.png"))
    separator(os.path.join(out, "66.png"))
    marker(os.path.join(out, "67.png"))
    current, other, empty = (230, 150, 20), (90, 130, 200), (170, 170, 170)
    for number, piece, colour in ((94, "start", current), (95, "middle", current), (96, "end", current),
                                  (97, "start", other), (98, "middle", other), (99, "end", other),
                                  (180, "start", empty), (181, "middle", empty), (199, "end", empty)):
        track(os.path.join(out, "%d.png" % number), piece, colour)
    # Icons 101 (sound) and 102 (video) are shared with the thumbnail list
    # and drawn by scripts/make-list-marks.
    for number, kind in ((135, "note"), (136, "silent")):
        icon(os.path.join(icons, "%d.png" % number), kind)


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(__file__), "..")
    main(os.path.join(here, "bitmaps"), os.path.join(here, "icons"))
