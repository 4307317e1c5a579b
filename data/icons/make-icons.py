#!/usr/bin/env python3
"""Draws the program's pictures and writes them as PNG files beside this script.

bulb.png and folder.png are the 16 x 16 button glyphs, in colours of the standard 16-colour VGA
palette on a magenta background that the buttons make transparent. bulb@1.5x.png, bulb@2x.png and
the folder's likewise are the same glyphs drawn for screens scaled by 150 % and 200 %: from shapes
at 24 and 32 pixels, smoothed, with a transparent background, never the 16-pixel art enlarged.

kvsha1-<size>.png are the application icon, a checked file, drawn afresh for each size that
menus, title bars and launchers ask for (16 to 256 pixels) on a transparent ground. Only the
standard library is needed.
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


# The glyphs as shapes, in the coordinates of the 16-pixel art (0..16 across and down), painted in
# order, each over the ones before. A shape is (kind, colour letter, parameters).
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(*points):
    def inside(x, y):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit

    return inside


def segment(x1, y1, x2, y2, width):
    def inside(x, y):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        return (x - x1 - t * dx) ** 2 + (y - y1 - t * dy) ** 2 <= width * width / 4

    return inside


def rectangle(x1, y1, x2, y2):
    return lambda x, y: x1 <= x <= x2 and y1 <= y <= y2


def bulb_shapes(line):
    """line: the outline's width in glyph units, one device pixel at the size drawn."""
    rays = [(8, 0, 8, 1.6), (2.2, 1.4, 3.6, 2.8), (13.8, 1.4, 12.4, 2.8), (0, 5.6, 2, 5.6),
            (16, 5.6, 14, 5.6), (2.2, 10, 3.6, 8.8), (13.8, 10, 12.4, 8.8)]
    shapes = [("Y", segment(*ray, 1.2)) for ray in rays]
    neck = [(5.4, 8.4), (10.6, 8.4), (9.6, 11.2), (6.4, 11.2)]
    shapes += [
        ("K", circle(8, 5.8, 4.2)),
        ("K", polygon(*[(x + (line if x > 8 else -line), y) for x, y in neck])),
        ("Y", circle(8, 5.8, 4.2 - line)),
        ("Y", polygon(*neck)),
        ("W", segment(5.6, 4.2, 5.6, 7.0, 1.1)),
        ("W", segment(5.6, 4.2, 7.0, 3.2, 1.1)),
        ("K", rectangle(5.0, 11.0, 11.0, 14.6)),
        ("S", rectangle(5.0 + line, 11.0 + line, 11.0 - line, 12.0)),
        ("G", rectangle(5.0 + line, 12.0, 11.0 - line, 13.0)),
        ("S", rectangle(5.0 + line, 13.0, 11.0 - line, 14.6 - line)),
        ("K", polygon((6.2, 14.4), (9.8, 14.4), (8.8, 16), (7.2, 16))),
        ("G", polygon((6.8, 14.6), (9.2, 14.6), (8.4, 16 - line), (7.6, 16 - line))),
    ]
    return shapes


def folder_shapes(line):
    back = [(0, 4), (1, 3), (4.6, 3), (5.6, 5), (13.6, 5), (13.6, 14.6), (0, 14.6)]
    front = [(3.2, 8.2), (16, 8.2), (13.2, 14.6), (0.4, 14.6)]
    inset = [(3.2 + line, 8.2 + line), (16 - 2 * line, 8.2 + line), (13.2 - line, 14.6 - line),
             (0.4 + 2 * line, 14.6 - line)]
    return [
        ("K", polygon(*back)),
        ("Y", polygon((line, 4.2), (1.2, 3 + line), (4.4, 3 + line), (5.4, 5 + line),
                      (13.6 - line, 5 + line), (13.6 - line, 14.6 - line), (line, 14.6 - line))),
        ("W", segment(1.8, 5.6, 1.8, 11.5, 0.9)),
        ("K", polygon(*front)),
        ("O", polygon(*inset)),
    ]


def smooth_glyph(shapes_for, size):
    """Draws the glyph at size pixels, four by four samples a pixel, on a transparent ground."""
    unit = 16.0 / size
    shapes = shapes_for(unit)
    samples = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * unit
                    y = (py + (sy + 0.5) / samples) * unit
                    colour = None
                    for letter, inside in shapes:
                        if inside(x, y):
                            colour = PALETTE[letter]
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = samples * samples
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


# The application icon: a sheet of paper with a folded corner and a bold green check mark, a file
# that has been checked. A near-black outline carries it on light panels and the white sheet on
# dark ones; the outline grows with the size so that it never fades to a hairline. From 32 pixels
# up, grey lines of text fill the sheet's top; below that they would only blur the check mark.
ICON_SIZES = (16, 24, 32, 48, 64, 72, 96, 128, 256)
ICON_COLOURS = {
    "K": (34, 34, 34),  # the outline
    "W": (255, 255, 255),  # the sheet
    "F": (204, 204, 204),  # the folded corner
    "L": (150, 150, 150),  # the lines of text
    "G": (20, 150, 60),  # the check mark
}


def inset(points, d):
    """The convex polygon points (clockwise on screen) with every edge moved d inwards."""
    lines = []
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        length = ((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5
        nx, ny = -(y2 - y1) / length, (x2 - x1) / length
        lines.append(((x1 + nx * d, y1 + ny * d), (x2 - x1, y2 - y1)))
    corners = []
    for ((px, py), (ux, uy)), ((qx, qy), (vx, vy)) in zip(lines[-1:] + lines[:-1], lines):
        t = ((qx - px) * vy - (qy - py) * vx) / (ux * vy - uy * vx)
        corners.append((px + t * ux, py + t * uy))
    return corners


def icon_shapes(size):
    """The icon's shapes in the 16-unit square, with the sheet's edges on whole pixels."""
    unit = size / 16.0

    def snap(v):
        return round(v * unit) / unit

    line = max(1, round(size / 32)) / unit
    left, right, top, bottom, fold = snap(2), snap(14), snap(0.5), snap(15.5), snap(4.5)
    sheet = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    corner = [(right - fold, top), (right, top + fold), (right - fold, top + fold)]
    shapes = [
        ("K", polygon(*sheet)),
        ("W", polygon(*inset(sheet, line))),
        ("K", polygon(*corner)),
        ("F", polygon(*inset(corner, line))),
    ]
    if size >= 32:
        height = max(1, round(size / 32)) / unit
        for y, end in ((3.2, 8.2), (5.0, 8.2), (6.8, 11.6)):
            shapes.append(("L", rectangle(snap(4), snap(y), snap(end), snap(y) + height)))
    # Below 32 pixels the check mark's own outline would darken it to a smudge; green on white
    # is plain enough there.
    width = 2.6
    stroke = [(4.4, 9.9), (7.0, 12.5), (11.4, 7.0)]
    for colour, grow in (("K", 2 * line), ("G", 0)) if size >= 32 else (("G", 0),):
        for (x1, y1), (x2, y2) in zip(stroke, stroke[1:]):
            shapes.append((colour, segment(x1, y1, x2, y2, width + grow)))
    return shapes


def icon(size):
    """Draws the icon at size pixels, four by four samples a pixel, on a transparent ground."""
    unit = 16.0 / size
    shapes = icon_shapes(size)[::-1]
    samples = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * unit
                    y = (py + (sy + 0.5) / samples) * unit
                    # The last shape that holds the sample is the one on top.
                    for letter, inside in shapes:
                        if inside(x, y):
                            colour = ICON_COLOURS[letter]
                            r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
                            break
            n = samples * samples
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


if __name__ == "__main__":
    write_png("bulb.png", glyph(BULB))
    write_png("folder.png", glyph(FOLDER))
    for scale, size in (("1.5x", 24), ("2x", 32)):
        write_png("bulb@%s.png" % scale, smooth_glyph(bulb_shapes, size))
        write_png("folder@%s.png" % scale, smooth_glyph(folder_shapes, size))
    for size in ICON_SIZES:
        write_png("kvsha1-%d.png" % size, icon(size))
