#!/usr/bin/env python3
"""Draws the library's button glyphs and cursors and writes them as 8-bit
Windows bitmaps (palette: 0 white/transparent, 1 black, 2 grey, 3 magenta,
4 light yellow). Run from this folder; the .bmp files are committed and
compiled into zylvcl (see manifest.txt)."""
import math
import struct

PALETTE = [(255, 255, 255), (0, 0, 0), (128, 128, 128), (255, 0, 255), (255, 255, 200)]


def write_bmp(name, pixels):
    h, w = len(pixels), len(pixels[0])
    row = (w + 3) & ~3
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE) + bytes(4 * (256 - len(PALETTE)))
    data = b"".join(bytes(pixels[y]) + bytes(row - w) for y in reversed(range(h)))
    off = 14 + 40 + len(pal)
    head = b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(data), 0, 0, 256, 0)
    with open(name, "wb") as f:
        f.write(head + info + pal + data)


def canvas(w, h, fill=0):
    return [[fill] * w for _ in range(h)]


def inside_polygon(x, y, pts):
    c = False
    for (x1, y1), (x2, y2) in zip(pts, pts[1:] + pts[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            c = not c
    return c


def arrow(img, ox, oy, ink, scale=1.0):
    pts = [(0, 0), (0, 14), (3.5, 10.5), (6, 16), (8, 15), (5.5, 9.5), (10, 9.5)]
    pts = [(ox + px * scale, oy + py * scale) for px, py in pts]
    for y in range(len(img)):
        for x in range(len(img[0])):
            if inside_polygon(x + 0.5, y + 0.5, pts):
                img[y][x] = ink


def magnifier(img, cx, cy, r, ink, fill):
    for y in range(len(img)):
        for x in range(len(img[0])):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r - 1.5:
                img[y][x] = fill
            elif d <= r + 0.5:
                img[y][x] = ink
            # handle towards the bottom right
            t = ((x + 0.5 - cx) + (y + 0.5 - cy)) / 2
            off = abs((x + 0.5 - cx) - (y + 0.5 - cy)) / math.sqrt(2)
            if r * 0.75 <= t <= r * 0.75 + r * 0.9 and off <= 1.5:
                img[y][x] = ink
    for k in range(-r // 2, r // 2 + 1):  # plus sign in the lens
        img[int(cy)][int(cx) + k] = ink
        img[int(cy) + k][int(cx)] = ink


def glyph_pair(draw):
    img = canvas(40, 20)
    draw(img, 0, 1)
    draw(img, 20, 2)  # second glyph: greyed (disabled)
    return img


write_bmp("POINTR.bmp", glyph_pair(lambda img, ox, ink: arrow(img, ox + 6, 2, ink)))


def zoom_glyph(img, ox, ink):
    sub = canvas(20, 20)
    magnifier(sub, 8.5, 8.5, 5, ink, 4 if ink == 1 else 0)
    for y in range(20):
        for x in range(20):
            if sub[y][x]:
                img[y][ox + x] = sub[y][x]


write_bmp("ZOOMIN.bmp", glyph_pair(zoom_glyph))

zoom = canvas(32, 32, 3)  # magenta is transparent in cursors
magnifier(zoom, 6.5, 6.5, 6, 1, 0)
write_bmp("CURGEOZOOM.bmp", zoom)

hand = canvas(32, 32, 3)
arrow(hand, 0, 0, 1, scale=1.2)
write_bmp("CURGEOHAND.bmp", hand)
