#!/usr/bin/env python3
"""Draws the window icon, a small periodic table: MAINICON.ico (32x32 at 4 bits per pixel with a
1-bit mask). The desktop's icons are drawn by icons/drawicons.py.

Run it again after changing the picture (python3 drawicon.py OUTDIR); its output is committed so the
build needs no Python.
"""
import os
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
RED, BLUE, YELLOW, TEAL, FUCHSIA = 9, 12, 11, 6, 13

# One character a cell, eight columns by seven rows: s-block, d-block, p-block, then the rows set apart.
CELLS = [
    "s......p",
    "ss...ppp",
    "ss...ppp",
    "ssdddppp",
    "ssdddppp",
    "........",
    "..fffff.",
]
COLOURS = {"s": RED, "d": BLUE, "p": YELLOW, "f": FUCHSIA}
SIZE, PITCH, CELL, TOP = 32, 4, 3, 2


def pixels():
    """Palette index per pixel, None where transparent, top row first."""
    image = [[None] * SIZE for _ in range(SIZE)]
    for row, line in enumerate(CELLS):
        for column, kind in enumerate(line):
            if kind == ".":
                continue
            for dy in range(CELL):
                for dx in range(CELL):
                    edge = dx == CELL - 1 or dy == CELL - 1
                    image[TOP + row * PITCH + dy][column * PITCH + dx] = 0 if edge else COLOURS[kind]
    return image


def ico(image):
    colour_rows, mask_rows = [], []
    for row in reversed(image):  # bottom-up
        indices = [0 if p is None else p for p in row]
        colour_rows.append(bytes((indices[x] << 4) | indices[x + 1] for x in range(0, SIZE, 2)))
        bits = 0
        for p in row:
            bits = (bits << 1) | (p is None)
        mask_rows.append(bits.to_bytes(SIZE // 8, "big"))
    colour, mask = b"".join(colour_rows), b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    data = header + palette + colour + mask
    assert len(data) == 744, len(data)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(data), 22)
    return directory + data


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    picture = pixels()
    with open(os.path.join(out, "MAINICON.ico"), "wb") as f:
        f.write(ico(picture))
