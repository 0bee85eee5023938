#!/usr/bin/env python3
"""Draws the three layout previews of the settings page's 导航 tab.

resources/images/style1.png  两列      windows 1 | 2
resources/images/style2.png  三列      windows 1 | 2 | 3
resources/images/style3.png  两横一列  windows 1 over 2, window 3 beside them

Plain Python (zlib only): each window is a white panel with a title strip
and its number. Run from the repository root to redraw them.
"""
import struct
import zlib

W, H = 120, 100
BACK = (0xE6, 0xE8, 0xEB)
FRAME = (0x5A, 0x60, 0x68)
PANEL = (0xFF, 0xFF, 0xFF)
STRIP = (0xC8, 0x3C, 0x3C)
INK = (0x40, 0x46, 0x4E)

DIGITS = {
    "1": ["010", "110", "010", "010", "010", "010", "111"],
    "2": ["111", "001", "001", "111", "100", "100", "111"],
    "3": ["111", "001", "001", "111", "001", "001", "111"],
}


def canvas():
    return [[BACK for _ in range(W)] for _ in range(H)]


def fill(img, x0, y0, x1, y1, color):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            img[y][x] = color


def panel(img, x0, y0, x1, y1, number):
    fill(img, x0, y0, x1, y1, FRAME)
    fill(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, PANEL)
    fill(img, x0 + 1, y0 + 1, x1 - 1, y0 + 7, STRIP)
    # The number, 3 by 7 cells of 3 pixels, centred below the strip.
    cell = 3
    gw, gh = 3 * cell, 7 * cell
    gx = (x0 + x1 - gw) // 2
    gy = (y0 + 7 + y1 - gh) // 2
    for r, row in enumerate(DIGITS[number]):
        for c, bit in enumerate(row):
            if bit == "1":
                fill(img, gx + c * cell, gy + r * cell, gx + (c + 1) * cell, gy + (r + 1) * cell, INK)


def png(img, path):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


M, G = 4, 3  # outer margin, gap between windows

two = canvas()
half = (W - 2 * M - G) // 2
panel(two, M, M, M + half, H - M, "1")
panel(two, M + half + G, M, W - M, H - M, "2")
png(two, "resources/images/style1.png")

three = canvas()
third = (W - 2 * M - 2 * G) // 3
for i, n in enumerate("123"):
    x = M + i * (third + G)
    panel(three, x, M, x + third if i < 2 else W - M, H - M, n)
png(three, "resources/images/style2.png")

stack = canvas()
left = (W - 2 * M - G) * 3 // 5
mid = (H - 2 * M - G) // 2
panel(stack, M, M, M + left, M + mid, "1")
panel(stack, M, M + mid + G, M + left, H - M, "2")
panel(stack, M + left + G, M, W - M, H - M, "3")
png(stack, "resources/images/style3.png")
