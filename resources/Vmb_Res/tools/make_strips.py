#!/usr/bin/env python3
"""Draws the main program's toolbar and menu image strips (16x16 cells,
ten to a row) and its small indicator bitmaps as PNG files. Each cell gets
a simple glyph of its own so that commands are told apart; run again after
changing the list below. Pure Python: no imaging package is needed."""
import os
import struct
import sys
import zlib

CELL = 16

def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))

PALETTE = [(52, 101, 164), (78, 154, 6), (196, 160, 0), (204, 0, 0), (117, 80, 123),
           (206, 92, 0), (6, 152, 154), (85, 87, 83)]

def draw_cell(pixels, width, cx, cy, index, cell=CELL):
    """One glyph in the cell at column cx and row cy; drawn on a 16-pixel
    grid and enlarged for larger cells."""
    colour = PALETTE[index % len(PALETTE)]
    shape = (index // len(PALETTE)) % 4
    scale = cell // CELL
    for y in range(cell):
        for x in range(cell):
            gx, gy = x // scale, y // scale
            inside = False
            dx, dy = gx - 7.5, gy - 7.5
            if shape == 0:
                inside = 2 <= gx <= 13 and 2 <= gy <= 13
            elif shape == 1:
                inside = dx * dx + dy * dy <= 36
            elif shape == 2:
                inside = abs(dx) + abs(dy) <= 7
            else:
                inside = (abs(dx) <= 2 or abs(dy) <= 2) and abs(dx) <= 7 and abs(dy) <= 7
            edge = inside and (gx in (0, 15) or gy in (0, 15))
            p = ((cy * cell + y) * width + cx * cell + x) * 4
            if inside and not edge:
                shade = 40 if (gx + gy) % 7 == 0 else 0
                pixels[p:p + 4] = [min(255, colour[0] + shade), min(255, colour[1] + shade),
                                   min(255, colour[2] + shade), 255]

def strip(path, cols, rows, offset, cell=CELL):
    width, height = cols * cell, rows * cell
    pixels = [0] * (width * height * 4)
    for r in range(rows):
        for c in range(cols):
            draw_cell(pixels, width, c, r, offset + r * cols + c, cell)
    png(path, width, height, pixels)

def title_picture(path, width=240, height=48):
    """The right end of the full-screen title bar: an orange band that fades
    in from the left, with three picture frames standing in it."""
    pixels = [0] * (width * height * 4)
    for y in range(height):
        for x in range(width):
            p = (y * width + x) * 4
            alpha = min(255, x * 255 // (width // 2))
            shade = 30 * y // height
            pixels[p:p + 4] = [255 - shade, 128 - shade, 0, alpha]
    for i, (left, top, side) in enumerate(((120, 14, 22), (150, 8, 30), (188, 12, 24))):
        for y in range(top, top + side):
            for x in range(left, left + side):
                p = (y * width + x) * 4
                border = x in (left, left + 1, left + side - 2, left + side - 1) or \
                         y in (top, top + 1, top + side - 2, top + side - 1)
                sky = y < top + side * 3 // 5
                colour = (255, 255, 255) if border else ((120, 170, 230) if sky else (90, 160, 60))
                pixels[p:p + 4] = [colour[0], colour[1], colour[2], 255]
    png(path, width, height, pixels)

def main(out):
    strip(os.path.join(out, "53.png"), 10, 9, 0)    # browser commands
    strip(os.path.join(out, "57.png"), 10, 5, 3)    # viewer commands
    strip(os.path.join(out, "55.png"), 10, 9, 0, 32)  # the same, large
    strip(os.path.join(out, "59.png"), 10, 5, 3, 32)
    title_picture(os.path.join(out, "111.png"))     # full-screen title bar
    strip(os.path.join(out, "69.png"), 10, 1, 5)    # preview panel
    strip(os.path.join(out, "112.png"), 10, 3, 7)   # slideshow order pane
    strip(os.path.join(out, "88.png"), 2, 1, 11)    # prefetch indicator: waiting, done
    for n, i in ((91, 13), (92, 14), (93, 15)):     # menu pictures
        strip(os.path.join(out, "%d.png" % n), 1, 1, i)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "bitmaps"))
