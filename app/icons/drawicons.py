#!/usr/bin/env python3
"""Draws the program's icons, all from the one picture below: a small periodic table of square cells.

The picture lies on a grid of 16 by 16 units, so at 16, 32, 48, 64, 128 and 256 px every edge falls
between two pixels; those sizes are periodic-table.svg rendered with rsvg-convert (librsvg2-bin). At 22
and 24 px a unit is not a whole number of pixels, so the same cells are fitted to whole pixels here.
MAINICON.ico, the window icon, is the 32 px picture in the standard 16 colours (32x32 at 4 bits per
pixel with a 1-bit mask, 744 bytes of image).

Run it after changing the picture (python3 app/icons/drawicons.py); its output is committed so the
build needs neither Python nor librsvg.
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
UNITS = 16

# One letter a cell: the s-block (with hydrogen at the top), a d-block cell, the p-block (with helium at
# the top), and below, set apart, the f-block.
TABLE = [
    "s...p",
    "ss.pp",
    "ssdpp",
]
F_ROW = ".fff."
CELL, GAP, F_GAP = 2, 1, 2  # in units: a cell, the space between two, the space above the f-block; centred

# Each block's colour, and its nearest in hue among the standard 16 colours (for MAINICON).
COLOURS = {"s": "#e01b24", "d": "#3584e4", "p": "#e5a50a", "f": "#9141ac"}
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
PALETTE_INDEX = {"s": 9, "d": 12, "p": 11, "f": 5}  # red, blue, yellow, purple

RENDERED = (16, 32, 48, 64, 128, 256)
# At 22 and 24 px: a cell of 3 px, 1 px between cells and 2 px above the f-block, centred.
FITTED = {22: (3, 1, 2), 24: (3, 1, 2)}


def cells(cell, gap, f_gap):
    """(kind, x, y) of each cell's top-left corner, from the table's own top-left corner."""
    pitch = cell + gap
    placed = [(kind, column * pitch, row * pitch)
              for row, line in enumerate(TABLE) for column, kind in enumerate(line) if kind != "."]
    f_top = len(TABLE) * pitch - gap + f_gap
    placed += [(kind, column * pitch, f_top) for column, kind in enumerate(F_ROW) if kind != "."]
    return placed


def extent(cell, gap, f_gap):
    columns = max(len(line) for line in TABLE + [F_ROW])
    return columns * (cell + gap) - gap, len(TABLE) * (cell + gap) - gap + f_gap + cell


def origin(size, cell, gap, f_gap):
    """Where the table's top-left corner goes to centre it, on whole pixels or units."""
    width, height = extent(cell, gap, f_gap)
    return (size - width) // 2, (size - height) // 2


def svg():
    left, top = origin(UNITS, CELL, GAP, F_GAP)
    rects = "\n".join(f'  <rect x="{left + x}" y="{top + y}" width="{CELL}" height="{CELL}" fill="{COLOURS[kind]}"/>'
                      for kind, x, y in cells(CELL, GAP, F_GAP))
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{UNITS}" height="{UNITS}" viewBox="0 0 {UNITS} {UNITS}">\n'
            f'  <title>Tabela Periódica</title>\n'
            f'  <!-- Drawn by drawicons.py: on whole units, so that each rendering at a multiple of {UNITS} px is sharp. -->\n'
            f'{rects}\n'
            f'</svg>\n')


def fitted(size, cell, gap, f_gap):
    """The picture drawn on whole pixels: a kind letter per pixel, "." transparent."""
    left, top = origin(size, cell, gap, f_gap)
    image = [["."] * size for _ in range(size)]
    for kind, x, y in cells(cell, gap, f_gap):
        for dy in range(cell):
            for dx in range(cell):
                image[top + y + dy][left + x + dx] = kind
    return image


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def png(image):
    """An 8-bit RGBA PNG of a letter-per-pixel image."""
    size = len(image)
    data = b"".join(b"\0" + b"".join(bytes(rgb(COLOURS[k]) + (255,)) if k != "." else bytes(4) for k in row)
                    for row in image)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")


def ico(image):
    """The standard icon image layout: bottom-up rows of 4-bit palette indices, then the 1-bit mask."""
    size = len(image)
    colour_rows, mask_rows = [], []
    for row in reversed(image):
        indices = [PALETTE_INDEX.get(k, 0) for k in row]
        colour_rows.append(bytes((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2)))
        bits = 0
        for k in row:
            bits = (bits << 1) | (k == ".")
        mask_rows.append(bits.to_bytes(size // 8, "big"))
    colour, mask = b"".join(colour_rows), b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    data = header + palette + colour + mask
    assert len(data) == 744, len(data)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), 22)
    return directory + data


def main():
    drawing = os.path.join(HERE, "periodic-table.svg")
    with open(drawing, "w", encoding="utf-8") as f:
        f.write(svg())
    for size in RENDERED:
        assert size % UNITS == 0, f"{size} px is no multiple of the grid"
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                        "--output", os.path.join(HERE, f"{size}x{size}.png"), drawing], check=True)
    for size, fit in FITTED.items():
        with open(os.path.join(HERE, f"{size}x{size}.png"), "wb") as f:
            f.write(png(fitted(size, *fit)))
    # The 32 px picture, the grid's units doubled, in the palette's colours.
    scale = 32 // UNITS
    window_icon = fitted(32, CELL * scale, GAP * scale, F_GAP * scale)
    with open(os.path.join(HERE, "..", "MAINICON.ico"), "wb") as f:
        f.write(ico(window_icon))


if __name__ == "__main__":
    main()
