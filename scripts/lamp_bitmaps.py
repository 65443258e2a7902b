#!/usr/bin/env python3
"""Writes the lamp pictures as 16-colour Windows bitmaps for the resource script.

The PNGs in app/resources/ are the drawn originals (both front ends show the same pixels); the
resource compiler carries bitmaps, so each becomes an uncompressed 4-bit BMP with its exact
colours. Run by hand when the pictures change; the results are committed:

    python3 scripts/lamp_bitmaps.py
"""
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
NAMES = ("LEDREDON", "LEDREDOFF")


def png_pixels(path):
    """(width, height, rows of (r, g, b)) of an 8-bit PNG: grey, RGB, palette or with alpha."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, idat, palette = 8, b"", []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0, f"{path}: only 8-bit, non-interlaced PNGs"
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, line = line[0], bytearray(line[1:])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            upleft = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else upleft)) & 0xFF
        previous = line
        pixels = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if colour == 3:
                pixels.append(palette[px[0]])
            elif colour in (0, 4):
                pixels.append((px[0],) * 3)
            else:
                pixels.append(tuple(px[:3]))
        rows.append(pixels)
    return width, height, rows


def write_bmp4(path, width, height, rows):
    colours = sorted({p for row in rows for p in row})
    assert len(colours) <= 16, f"{path}: {len(colours)} colours do not fit 16"
    index = {c: i for i, c in enumerate(colours)}
    stride = ((width + 1) // 2 + 3) & ~3
    pixels = b""
    for row in reversed(rows):  # bottom-up
        line = bytearray(stride)
        for x, p in enumerate(row):
            line[x // 2] |= index[p] << (0 if x % 2 else 4)
        pixels += bytes(line)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours + [(0, 0, 0)] * (16 - len(colours)))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 3780, 3780, 16, 0)
    offset = 14 + len(header) + len(table)
    path.write_bytes(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + table + pixels)


for name in NAMES:
    w, h, rows = png_pixels(ROOT / "app" / "resources" / f"{name}.png")
    write_bmp4(ROOT / "app" / "win32" / "resources" / f"{name}.bmp", w, h, rows)
    print(f"app/win32/resources/{name}.bmp: {w}x{h}, 4-bit")
