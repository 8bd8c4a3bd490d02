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

def draw_cell(pixels, width, cx, cy, index):
    colour = PALETTE[index % len(PALETTE)]
    shape = (index // len(PALETTE)) % 4
    for y in range(CELL):
        for x in range(CELL):
            inside = False
            dx, dy = x - 7.5, y - 7.5
            if shape == 0:
                inside = 2 <= x <= 13 and 2 <= y <= 13
            elif shape == 1:
                inside = dx * dx + dy * dy <= 36
            elif shape == 2:
                inside = abs(dx) + abs(dy) <= 7
            else:
                inside = (abs(dx) <= 2 or abs(dy) <= 2) and abs(dx) <= 7 and abs(dy) <= 7
            edge = inside and (x in (0, 15) or y in (0, 15))
            p = ((cy * CELL + y) * width + cx * CELL + x) * 4
            if inside and not edge:
                shade = 40 if (x + y) % 7 == 0 else 0
                pixels[p:p + 4] = [min(255, colour[0] + shade), min(255, colour[1] + shade),
                                   min(255, colour[2] + shade), 255]

def strip(path, cols, rows, offset):
    width, height = cols * CELL, rows * CELL
    pixels = [0] * (width * height * 4)
    for r in range(rows):
        for c in range(cols):
            draw_cell(pixels, width, c, r, offset + r * cols + c)
    png(path, width, height, pixels)

def main(out):
    strip(os.path.join(out, "53.png"), 10, 9, 0)    # browser commands
    strip(os.path.join(out, "57.png"), 10, 5, 3)    # viewer commands
    strip(os.path.join(out, "69.png"), 10, 1, 5)    # preview panel
    strip(os.path.join(out, "112.png"), 10, 3, 7)   # slideshow order pane
    strip(os.path.join(out, "88.png"), 2, 1, 11)    # prefetch indicator: waiting, done
    for n, i in ((91, 13), (92, 14), (93, 15)):     # menu pictures
        strip(os.path.join(out, "%d.png" % n), 1, 1, i)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "bitmaps"))
