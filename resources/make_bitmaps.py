#!/usr/bin/env python3
"""Writes the plug-ins' bitmap resources: the About and Help button images with their masks,
the About pictures and the modifier's banner. Run from anywhere; the .bmp files go beside
this script and are committed with it.

    python3 resources/make_bitmaps.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# 16 x 16 glyphs: '.' background (masked out), 'o' outline, '#' fill, '+' highlight.
EXCLAMATION = [
    "................",
    "......oooo......",
    ".....o####o.....",
    ".....o#++#o.....",
    ".....o#+##o.....",
    ".....o####o.....",
    "......o##o......",
    "......o##o......",
    "......o##o......",
    "......o##o......",
    ".......oo.......",
    "................",
    "......oooo......",
    "......o##o......",
    "......oooo......",
    "................",
]
QUESTION = [
    "................",
    ".....oooooo.....",
    "....o######o....",
    "...o##+ooo##o...",
    "...o#o...o##o...",
    "....o....o##o...",
    "........o##o....",
    ".......o##o.....",
    "......o##o......",
    "......o##o......",
    "......oooo......",
    "................",
    "......oooo......",
    "......o##o......",
    "......oooo......",
    "................",
]

GREY = (192, 192, 192)
GREEN = {"o": (0, 96, 0), "#": (32, 176, 48), "+": (160, 240, 160)}
BLUE = {"o": (0, 32, 128), "#": (40, 96, 224), "+": (170, 200, 255)}


def write_bmp(name, width, height, bits, pixels, palette=None):
    """pixels: rows top to bottom; palette indices (1, 4, 8 bits) or (r, g, b) (24 bits)."""
    row_bytes = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        if bits == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        else:
            per_byte = 8 // bits
            for x in range(0, width, per_byte):
                byte = 0
                for k in range(per_byte):
                    value = row[x + k] if x + k < width else 0
                    byte |= value << (8 - bits * (k + 1))
                line.append(byte)
        line += bytes(row_bytes - len(line))
        data += line
    colours = bytearray()
    if bits != 24:
        entries = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))
        for r, g, b in entries:
            colours += bytes((b, g, r, 0))
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       (1 << bits) if bits != 24 else 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + bytes(colours) + bytes(data))


def glyph_image(name, glyph, colours, bits):
    """The glyph on grey, as a paletted bitmap: index 0 grey, then outline, fill, highlight."""
    palette = [GREY, colours["o"], colours["#"], colours["+"]]
    index = {".": 0, "o": 1, "#": 2, "+": 3}
    write_bmp(name, 16, 16, bits, [[index[c] for c in row] for row in glyph], palette)


def glyph_mask(name, glyph, bits):
    """Black where the glyph is drawn, white where the button shows through."""
    write_bmp(name, 16, 16, bits, [[1 if c == "." else 0 for c in row] for row in glyph],
              [(0, 0, 0), (255, 255, 255)])


# A 5 x 7 pixel font for the banner's lettering.
FONT = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    " ": ["....."] * 7,
}


class Canvas:
    """A 24-bit picture drawn with supersampled shapes."""

    SAMPLES = 4

    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [[background(x, y) for x in range(width)] for y in range(height)]

    def blend(self, x, y, colour, cover):
        if 0 <= x < self.width and 0 <= y < self.height and cover > 0:
            old = self.pixels[y][x]
            self.pixels[y][x] = tuple(round(o + (c - o) * cover) for o, c in zip(old, colour))

    def shade(self, x0, y0, x1, y1, colour_at):
        """colour_at(px, py) gives a colour or None at a sample point; pixels get the mean."""
        n = self.SAMPLES
        for y in range(max(0, int(y0)), min(self.height, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(self.width, int(x1) + 1)):
                hits = []
                for sy in range(n):
                    for sx in range(n):
                        c = colour_at(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                        if c is not None:
                            hits.append(c)
                if hits:
                    mean = tuple(sum(c[i] for c in hits) / len(hits) for i in range(3))
                    self.blend(x, y, mean, len(hits) / (n * n))

    def line(self, a, b, width, colour):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1.0

        def at(px, py):
            t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
            qx, qy = ax + t * dx - px, ay + t * dy - py
            return colour if qx * qx + qy * qy <= width * width / 4 else None

        pad = width
        self.shade(min(ax, bx) - pad, min(ay, by) - pad, max(ax, bx) + pad, max(ay, by) + pad, at)

    def text(self, x, y, words, scale, colour, shadow=None):
        for i, ch in enumerate(words):
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit != "#":
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            px = x + i * 6 * scale + col * scale + sx
                            py = y + row * scale + sy
                            if shadow:
                                self.blend(px + 1, py + 1, shadow, 1.0)
                            self.blend(px, py, colour, 1.0)


def draw_frame(canvas, origin, across, along, up, checks):
    """A frame in parallel projection: a checkered rectangle (the mapped layout) on the
    ground, its raised copy and the posts between them."""
    ox, oy = origin
    det = across[0] * along[1] - across[1] * along[0]

    def uv(px, py):
        rx, ry = px - ox, py - oy
        return ((rx * along[1] - ry * along[0]) / det, (across[0] * ry - across[1] * rx) / det)

    def checker(px, py):
        u, v = uv(px, py)
        if not (0 <= u <= 1 and 0 <= v <= 1):
            return None
        light = (int(u * checks) + int(v * checks)) % 2 == 0
        # U runs red, V green across the layout, as a UVW checker shows them.
        base = (80 + 170 * u, 80 + 170 * v, 110)
        return tuple(c if light else c * 0.45 for c in base)

    corners = [(0, 0), (1, 0), (1, 1), (0, 1)]

    def ground(u, v):
        return (ox + u * across[0] + v * along[0], oy + u * across[1] + v * along[1])

    def raised(u, v):
        gx, gy = ground(u, v)
        return (gx + up[0], gy + up[1])

    xs = [ground(u, v)[0] for u, v in corners]
    ys = [ground(u, v)[1] for u, v in corners]
    canvas.shade(min(xs), min(ys), max(xs), max(ys), checker)
    wire = (250, 220, 90)
    for i in range(4):
        a, b = corners[i], corners[(i + 1) % 4]
        canvas.line(ground(*a), ground(*b), 1.6, wire)
        canvas.line(raised(*a), raised(*b), 1.2, wire)
        canvas.line(ground(*a), raised(*a), 0.9, (210, 190, 120))


def gradient(top, bottom, height):
    def colour(x, y):
        t = y / max(1, height - 1)
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))

    return colour


def about_picture(name):
    width, height = 142, 76
    c = Canvas(width, height, gradient((38, 52, 78), (12, 16, 28), height))
    draw_frame(c, origin=(10, 52), across=(82, -16), along=(44, 16), up=(0, -28), checks=4)
    write_bmp(name, width, height, 24, c.pixels)


def banner(name):
    width, height = 148, 60
    c = Canvas(width, height, gradient((24, 64, 110), (8, 20, 40), height))
    draw_frame(c, origin=(3, 40), across=(22, -6), along=(12, 6), up=(0, -14), checks=3)
    c.text(41, 12, "TAVRIN", 3, (255, 214, 80), shadow=(0, 0, 0))
    c.text(41, 40, "UVW FROM A FRAME", 1, (220, 230, 240))
    write_bmp(name, width, height, 24, c.pixels)


def main():
    # Object plug-in: About image 4-bit on grey with a 4-bit mask, Help image 8-bit with a
    # 1-bit mask, the About picture.
    glyph_image("about_tavrin.bmp", EXCLAMATION, GREEN, 4)
    glyph_mask("about_tavrin_mask.bmp", EXCLAMATION, 4)
    glyph_image("help_tavrin.bmp", QUESTION, BLUE, 8)
    glyph_mask("help_tavrin_mask.bmp", QUESTION, 1)
    about_picture("about_picture_tavrin.bmp")
    # Modifier plug-in: both images 8-bit with 1-bit masks, its About picture and banner.
    glyph_image("about_tavrinmod.bmp", EXCLAMATION, GREEN, 8)
    glyph_mask("about_tavrinmod_mask.bmp", EXCLAMATION, 1)
    glyph_image("help_tavrinmod.bmp", QUESTION, BLUE, 8)
    glyph_mask("help_tavrinmod_mask.bmp", QUESTION, 1)
    about_picture("about_picture_tavrinmod.bmp")
    banner("banner_tavrinmod.bmp")


if __name__ == "__main__":
    main()
