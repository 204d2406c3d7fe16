#!/usr/bin/env python3
"""Draws every toolbar and window icon of the four instruments from the pixel tables below.

    python3 make_icons.py             write the PNGs next to this script (icons/<instrument>/...)
    python3 make_icons.py --check     exit 1 if a committed PNG differs from what the tables draw
    python3 make_icons.py --preview F write one magnified sheet of all icons to F, for eyes only

Standard library only: a table is a list of 16 strings, one character per pixel, looked up in
PALETTE ('L' is the instrument's lit colour, '.' is transparent). The dot-matrix pictures come from
5 x 7 dot rows written the same way as the display glyphs (one hex number per row, leftmost dot in
the most significant of five bits). Every disabled picture is derived from its normal one, so the two
can never drift apart.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

LIT = {
    "vorlen": (255, 0, 0),
    "pulmark": (0, 255, 255),
    "lunnick": (0, 255, 0),
    "brenlo": (255, 255, 0),
}
UNLIT = (123, 123, 123)

PALETTE = {
    ".": None,
    "K": (0, 0, 0),
    "k": (64, 64, 64),
    "g": (128, 128, 128),
    "G": (192, 192, 192),
    "W": (255, 255, 255),
    "w": (232, 232, 232),
    "u": UNLIT,
    "Y": (255, 255, 0),
    "y": (160, 128, 0),
    "F": (255, 216, 96),
    "f": (176, 128, 16),
    "B": (0, 64, 208),
    "b": (0, 0, 128),
    "P": (128, 0, 128),
    "p": (176, 64, 176),
    "R": (224, 0, 0),
}

# ---------------------------------------------------------------- 16 x 16 pictures

FOOTPRINTS = [
    "..kkkk..........",
    ".kggggk.........",
    ".kggggk.........",
    ".kggggk.........",
    ".kggggk.........",
    "..kggk....kkkk..",
    "...kk....kggggk.",
    ".........kggggk.",
    "..kkkk...kggggk.",
    ".kggggk..kggggk.",
    "..kkkk....kggk..",
    "...........kk...",
    "................",
    "..........kkkk..",
    ".........kggggk.",
    "..........kkkk..",
]

DISC = [
    ".....KKKKKK.....",
    "...KKKKKKKKKK...",
    "..KKKKKKKKKKKK..",
    ".KKKKKKKKKKKKKK.",
    ".KKKKKKKKKKKKKK.",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    ".KKKKKKKKKKKKKK.",
    ".KKKKKKKKKKKKKK.",
    "..KKKKKKKKKKKK..",
    "...KKKKKKKKKK...",
    ".....KKKKKK.....",
]

SQUARE_TILE = [
    "kkkkkkkkkkkkkkkk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kKKKKKKKKKKKKKKk",
    "kkkkkkkkkkkkkkkk",
]

ROUNDED_TILE = [
    "..KKKKKKKKKKKK..",
    ".KKKKKKKKKKKKKK.",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    ".KKKKKKKKKKKKKK.",
    "..KKKKKKKKKKKK..",
]

# Letters laid on a tile at (4, 3).
LETTER_H = [
    "LL....LL",
    "LL....LL",
    "LL....LL",
    "LL....LL",
    "LLLLLLLL",
    "LLLLLLLL",
    "LL....LL",
    "LL....LL",
    "LL....LL",
    "LL....LL",
]

LETTER_L = [
    "LL......",
    "LL......",
    "LL......",
    "LL......",
    "LL......",
    "LL......",
    "LL......",
    "LL......",
    "LLLLLLLL",
    "LLLLLLLL",
]

ARROW = [
    "................",
    "................",
    "..........k.....",
    "..........kk....",
    "..........kBk...",
    "..........kBBk..",
    ".kkkkkkkkkkBBBk.",
    ".kBBBBBBBBBBBBBk",
    ".kBBBBBBBBBBBBBk",
    ".kkkkkkkkkkBBBk.",
    "..........kBBk..",
    "..........kBk...",
    "..........kk....",
    "..........k.....",
    "................",
    "................",
]

LOOP = [
    "................",
    "......BBBB......",
    "....BBBBBBBB....",
    "...BBBB..BBBB...",
    "..BBB......BBB..",
    "..BB........BB..",
    "..........BBBBBB",
    "..BB.......BBBB.",
    ".BBBB.......BB..",
    "BBBBBB..........",
    "..BB........BB..",
    "..BBB......BBB..",
    "...BBBB..BBBB...",
    "....BBBBBBBB....",
    "......BBBB......",
    "................",
]

ZERO_OVER_ONE = [
    "................",
    "......KKKK......",
    ".....KK..KK.....",
    ".....KK..KK.....",
    ".....KK..KK.....",
    ".....KK..KK.....",
    ".....KK..KK.....",
    "......KKKK......",
    "................",
    ".......KK.......",
    "......KKK.......",
    ".......KK.......",
    ".......KK.......",
    ".......KK.......",
    "......KKKK......",
    "................",
]

QUESTION_OVER_QUESTION = [
    "................",
    "......KKKK......",
    ".....KK..KK.....",
    ".........KK.....",
    "........KK......",
    ".......KK.......",
    "................",
    ".......KK.......",
    "................",
    "......KKKK......",
    ".....KK..KK.....",
    "........KK......",
    ".......KK.......",
    "................",
    ".......KK.......",
    "................",
]

CALCULATOR = [
    "..kkkkkkkkkkkk..",
    "..kGGGGGGGGGGk..",
    "..kGKKKKKKKKGk..",
    "..kGKKLKLKLLGk..",
    "..kGKKKKKKKKGk..",
    "..kGGGGGGGGGGk..",
    "..kGkkGkkGkkGk..",
    "..kGkkGkkGkkGk..",
    "..kGGGGGGGGGGk..",
    "..kGkkGkkGkkGk..",
    "..kGkkGkkGkkGk..",
    "..kGGGGGGGGGGk..",
    "..kGkkGkkGRRGk..",
    "..kGkkGkkGRRGk..",
    "..kGGGGGGGGGGk..",
    "..kkkkkkkkkkkk..",
]

TRIANGLE = [
    "................",
    "...k............",
    "...kk...........",
    "...kYk..........",
    "...kYYk.........",
    "...kYYYk........",
    "...kYYYYk.......",
    "...kYYYYYk......",
    "...kYYYYYk......",
    "...kYYYYk.......",
    "...kYYYk........",
    "...kYYk.........",
    "...kYk..........",
    "...kk...........",
    "...k............",
    "................",
]

SQUARE = [
    "................",
    "................",
    "................",
    "...kkkkkkkkkk...",
    "...kYYYYYYYYk...",
    "...kYYYYYYYYk...",
    "...kYYYYYYYYk...",
    "...kYYYYYYYYk...",
    "...kYYYYYYYYk...",
    "...kYYYYYYYYk...",
    "...kYYYYYYYYk...",
    "...kYYYYYYYYk...",
    "...kkkkkkkkkk...",
    "................",
    "................",
    "................",
]

PAGE_QUESTION = [
    "..kkkkkkkkk.....",
    "..kWWWWWWWkk....",
    "..kWWWWWWWkWk...",
    "..kWWWWWWWkkkk..",
    "..kWWWBBBWWWWk..",
    "..kWWBBWBBWWWk..",
    "..kWWWWWBBWWWk..",
    "..kWWWWBBWWWWk..",
    "..kWWWBBWWWWWk..",
    "..kWWWBBWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWBBWWWWWk..",
    "..kWWWBBWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kkkkkkkkkkkk..",
]

BOOK = [
    "................",
    "...kkkkkkkkkkkk.",
    "..kpPPPPPPPPPPk.",
    "..kpPPPYYYPPPPk.",
    "..kpPPYYPYYPPPk.",
    "..kpPPPPPYYPPPk.",
    "..kpPPPPYYPPPPk.",
    "..kpPPPYYPPPPPk.",
    "..kpPPPYYPPPPPk.",
    "..kpPPPPPPPPPPk.",
    "..kpPPPYYPPPPPk.",
    "..kpPPPYYPPPPPk.",
    "..kpkkkkkkkkkkk.",
    "..kpWwWwWwWwWWk.",
    "...kkkkkkkkkkkk.",
    "................",
]

QUESTION = [
    "................",
    ".....kkkkk......",
    "....kBBBBBk.....",
    "...kBBkkkBBk....",
    "...kBk...kBBk...",
    "....k....kBBk...",
    "........kBBk....",
    ".......kBBk.....",
    "......kBBk......",
    "......kBBk......",
    ".......kk.......",
    "......kkkk......",
    "......kBBk......",
    "......kBBk......",
    ".......kk.......",
    "................",
]

NEW_PAGE = [
    "..kkkkkkkk......",
    "..kWWWWWWkk.....",
    "..kWWWWWWkWk....",
    "..kWWWWWWkWWk...",
    "..kWWWWWWkkkkk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kWWWWWWWWWWk..",
    "..kkkkkkkkkkkk..",
]

OPEN_FOLDER = [
    "................",
    "................",
    ".kkkk...........",
    "kFFFFk..........",
    "kFFFFFkkkkkkk...",
    "kFFFFFFFFFFFFk..",
    "kFFFFFFFFFFFFk..",
    "kFFFkkkkkkkkkkkk",
    "kFFkfffffffffffk",
    "kFkfffffffffffk.",
    "kFkffffffffffk..",
    "kkfffffffffffk..",
    "kkffffffffffk...",
    "kkkkkkkkkkkk....",
    "................",
    "................",
]

FLOPPY = [
    "kkkkkkkkkkkkkkk.",
    "kbbGGGGGGGGGbbbk",
    "kbbGGGGGGkkGbbbk",
    "kbbGGGGGGkkGbbbk",
    "kbbGGGGGGkkGbbbk",
    "kbbGGGGGGGGGbbbk",
    "kbbbbbbbbbbbbbbk",
    "kbbbbbbbbbbbbbbk",
    "kbbWWWWWWWWWWbbk",
    "kbbWWWWWWWWWWbbk",
    "kbbWkkkkkkkkWbbk",
    "kbbWWWWWWWWWWbbk",
    "kbbWkkkkkkkkWbbk",
    "kbbWWWWWWWWWWbbk",
    "kbbWWWWWWWWWWbbk",
    "kkkkkkkkkkkkkkkk",
]

# ---------------------------------------------------------------- dot-matrix pictures

# 5 x 7 dot rows, as on the instruments' displays.
DOTS = {
    "S": [0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E],
    "m": [0x00, 0x00, 0x1E, 0x15, 0x15, 0x15, 0x15],
    "V": [0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04],
    "P": [0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10],
    "L": [0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F],
    "B": [0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E],
}
WINDOW_LETTER = {"vorlen": "V", "pulmark": "P", "lunnick": "L", "brenlo": "B"}


def parse(table, lit):
    pixels = []
    for row in table:
        pixels.append([lit if ch == "L" else PALETTE[ch] for ch in row])
    return pixels


def blank(size):
    return [[None] * size for _ in range(size)]


def stamp(base, top, x0, y0):
    out = [row[:] for row in base]
    for y, row in enumerate(top):
        for x, colour in enumerate(row):
            if colour is not None:
                out[y0 + y][x0 + x] = colour
    return out


def letter_on_tile(tile, letter, lit):
    return stamp(parse(tile, lit), parse(letter, lit), 4, 3)


def rounded_square(size, radius):
    """Black square with its corners cut along a circle of the given radius."""
    out = blank(size)
    for y in range(size):
        for x in range(size):
            dx = max(radius - x - 0.5, x + 0.5 - (size - radius), 0)
            dy = max(radius - y - 0.5, y + 0.5 - (size - radius), 0)
            if dx * dx + dy * dy <= radius * radius:
                out[y][x] = (0, 0, 0)
    return out


def dot_matrix(rows, lit, size, dot, pitch, x0, y0, radius):
    """A 5 x 7 dot-matrix letter on a black square, unlit dots grey, the look of a display cell."""
    out = rounded_square(size, radius)
    for r, bits in enumerate(rows):
        for c in range(5):
            colour = lit if (bits >> (4 - c)) & 1 else UNLIT
            for dy in range(dot):
                for dx in range(dot):
                    out[y0 + r * pitch + dy][x0 + c * pitch + dx] = colour
    return out


def small_dot_matrix(letter, lit):
    return dot_matrix(DOTS[letter], lit, 16, 1, 2, 3, 1, 2)


def window_icon(instrument, size):
    lit = LIT[instrument]
    letter = DOTS[WINDOW_LETTER[instrument]]
    if size == 32:
        return dot_matrix(letter, lit, 32, 3, 4, 6, 2, 4)
    return dot_matrix(letter, lit, 16, 1, 2, 3, 1, 2)


# ---------------------------------------------------------------- disabled pictures


def faded(pixels):
    """Greyed: every colour becomes a lighter grey. Brightness alone would merge a lit letter with the
    grey unlit dots around it, so the brightest channel counts half."""
    out = blank(len(pixels))
    for y, row in enumerate(pixels):
        for x, c in enumerate(row):
            if c is not None:
                g = 128 + round((0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] + max(c)) * 127 / 510)
                out[y][x] = (g, g, g)
    return out


def outlined(pixels):
    """Greyed outline: only the edge of the picture in grey, with a white shadow below right."""
    size = len(pixels)

    def opaque(x, y):
        return 0 <= x < size and 0 <= y < size and pixels[y][x] is not None

    out = blank(size)
    for y in range(size):
        for x in range(size):
            if opaque(x, y) and not all(opaque(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                out[y][x] = (128, 128, 128)
    for y in range(size):
        for x in range(size):
            if out[y][x] == (128, 128, 128) and x + 1 < size and y + 1 < size and out[y + 1][x + 1] is None:
                if not opaque(x + 1, y + 1) or out[y + 1][x + 1] is None:
                    out[y + 1][x + 1] = (255, 255, 255)
    return out


# ---------------------------------------------------------------- what each instrument gets


def toolbar(instrument):
    lit = LIT[instrument]
    p = lambda table: parse(table, lit)  # noqa: E731
    if instrument == "vorlen":
        return {
            "new": p(NEW_PAGE),
            "open": p(OPEN_FOLDER),
            "save": p(FLOPPY),
            "high": letter_on_tile(DISC, LETTER_H, lit),
            "low": letter_on_tile(DISC, LETTER_L, lit),
            "single": p(ARROW),
            "loop": p(LOOP),
            "stored": p(ZERO_OVER_ONE),
            "random": p(QUESTION_OVER_QUESTION),
            "about": p(PAGE_QUESTION),
            "help": p(BOOK),
        }
    if instrument == "pulmark":
        return {
            "exit": p(FOOTPRINTS),
            "high": letter_on_tile(SQUARE_TILE, LETTER_H, lit),
            "low": letter_on_tile(SQUARE_TILE, LETTER_L, lit),
            "converter": p(CALCULATOR),
            "about": p(QUESTION),
            "help": p(BOOK),
        }
    if instrument == "lunnick":
        return {
            "exit": p(FOOTPRINTS),
            "high": letter_on_tile(ROUNDED_TILE, LETTER_H, lit),
            "low": letter_on_tile(ROUNDED_TILE, LETTER_L, lit),
            "seconds": small_dot_matrix("S", lit),
            "minutes": small_dot_matrix("m", lit),
            "about": p(PAGE_QUESTION),
            "help": p(BOOK),
        }
    return {
        "exit": p(FOOTPRINTS),
        "start": p(TRIANGLE),
        "stop": p(SQUARE),
        "about": p(PAGE_QUESTION),
        "help": p(BOOK),
    }


def pictures():
    """Every file, as (relative path, pixels)."""
    files = []
    for instrument in LIT:
        greyed = outlined if instrument == "brenlo" else faded
        for name, pixels in toolbar(instrument).items():
            files.append((f"{instrument}/{name}.png", pixels))
            files.append((f"{instrument}/{name}-disabled.png", greyed(pixels)))
        files.append((f"{instrument}/app.png", window_icon(instrument, 32)))
        files.append((f"{instrument}/app16.png", window_icon(instrument, 16)))
        # The desktop's larger sizes: the same dots, each pixel repeated, so they stay crisp.
        files.append((f"{instrument}/app48.png", enlarged(window_icon(instrument, 16), 3)))
        files.append((f"{instrument}/app64.png", enlarged(window_icon(instrument, 32), 2)))
        files.append((f"{instrument}/app128.png", enlarged(window_icon(instrument, 32), 4)))
    return files


def enlarged(pixels, factor):
    return [[c for c in row for _ in range(factor)] for row in pixels for _ in range(factor)]


# ---------------------------------------------------------------- PNG


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for c in row:
            raw += bytes((0, 0, 0, 0)) if c is None else bytes((c[0], c[1], c[2], 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def preview(path):
    """All pictures magnified 8 times on the toolbar's grey, one instrument per row."""
    scale, gap = 8, 8
    rows = {}
    for rel, pixels in pictures():
        rows.setdefault(rel.split("/")[0], []).append(pixels)
    width = max(sum(len(p) * scale + gap for p in r) for r in rows.values()) + gap
    height = sum(max(len(p) for p in r) * scale + gap for r in rows.values()) + gap
    sheet = [[(212, 208, 200)] * width for _ in range(height)]
    y = gap
    for r in rows.values():
        x = gap
        for p in r:
            for py, row in enumerate(p):
                for px, c in enumerate(row):
                    if c is not None:
                        for dy in range(scale):
                            sheet[y + py * scale + dy][x + px * scale:x + (px + 1) * scale] = [c] * scale
            x += len(p) * scale + gap
        y += max(len(p) for p in r) * scale + gap
    with open(path, "wb") as out:
        out.write(png(sheet))


def main(argv):
    if len(argv) == 3 and argv[1] == "--preview":
        preview(argv[2])
        return 0
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__, file=sys.stderr)
        return 2
    stale = []
    for rel, pixels in pictures():
        path = os.path.join(HERE, rel)
        data = png(pixels)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(rel)
            except OSError:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if stale:
        print("out of date (run make_icons.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
