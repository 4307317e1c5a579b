#!/usr/bin/env python3
"""Draws the program's pictures and writes them as PNG files beside this script.

bulb.png and folder.png are the 16 x 16 button glyphs, in colours of the standard 16-colour VGA
palette on a magenta background that the buttons make transparent. kvsha1-16/32/48.png are the
application icon: a white square with rounded corners and a black border, "KV" in small red
capitals in its middle, transparent outside the square. Only the standard library is needed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The VGA colours the pictures use, by the letter that stands for them below.
PALETTE = {
    ".": (255, 0, 255),  # magenta: the glyphs' transparent background
    "K": (0, 0, 0),
    "W": (255, 255, 255),
    "Y": (255, 255, 0),
    "O": (128, 128, 0),  # olive
    "G": (128, 128, 128),
    "S": (192, 192, 192),  # silver
    "R": (255, 0, 0),
}

BULB = [
    ".......YY.......",
    "..Y....YY....Y..",
    "...Y..KKKK..Y...",
    ".....KYYYYK.....",
    "....KYWWYYYK....",
    "YY..KYWYYYYK..YY",
    "....KYWYYYYK....",
    "....KYYYYYYK....",
    "...Y.KYYYYK.Y...",
    "..Y...KYYK...Y..",
    "......KYYK......",
    ".....KSSSSK.....",
    ".....KGGGGK.....",
    ".....KSSSSK.....",
    "......KGGK......",
    ".......KK.......",
]

FOLDER = [
    "................",
    "................",
    "................",
    ".KKKK...........",
    "KYYYYK..........",
    "KYWYYYKKKKKKK...",
    "KYWYYYYYYYYYYK..",
    "KYWYYYYYYYYYYK..",
    "KYWYKKKKKKKKKKKK",
    "KYWKOOOOOOOOOOOK",
    "KYKOOOOOOOOOOOK.",
    "KYKOOOOOOOOOOOK.",
    "KKOOOOOOOOOOOK..",
    "KKOOOOOOOOOOOK..",
    "KKKKKKKKKKKKKK..",
    "................",
]

LETTER_K = ["X.X", "X.X", "XX.", "X.X", "X.X"]
LETTER_V = ["X.X", "X.X", "X.X", "X.X", ".X."]


def write_png(name, rows):
    """rows: lists of (r, g, b, a) tuples, all of one length."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(png)


def glyph(art):
    assert len(art) == 16 and all(len(line) == 16 for line in art)
    return [[PALETTE[c] + (255,) for c in line] for line in art]


def inside_rounded_square(size, radius, x, y):
    """Whether the pixel (x, y) lies in the square 0..size-1 with corners of the given radius."""
    cx = min(max(x, radius), size - 1 - radius)
    cy = min(max(y, radius), size - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + radius // 2


def icon(size):
    radius = {16: 3, 32: 5, 48: 7}[size]
    clear = (0, 0, 0, 0)
    rows = [[clear] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if not inside_rounded_square(size, radius, x, y):
                continue
            edge = any(
                not (0 <= nx < size and 0 <= ny < size)
                or not inside_rounded_square(size, radius, nx, ny)
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1))
            )
            rows[y][x] = PALETTE["K" if edge else "W"] + (255,)
    # "K", a blank column, "V": seven columns by five rows, centred.
    left, top = (size - 7) // 2, (size - 5) // 2
    for letter, offset in ((LETTER_K, 0), (LETTER_V, 4)):
        for dy, line in enumerate(letter):
            for dx, c in enumerate(line):
                if c == "X":
                    rows[top + dy][left + offset + dx] = PALETTE["R"] + (255,)
    return rows


if __name__ == "__main__":
    write_png("bulb.png", glyph(BULB))
    write_png("folder.png", glyph(FOLDER))
    for size in (16, 32, 48):
        write_png("kvsha1-%d.png" % size, icon(size))
