#!/usr/bin/env python3
"""Lays PNG frames out on one PNG sheet, left to right in rows of COLUMNS, each frame shrunk by
SCALE (the average of each SCALE x SCALE block), with GAP pixels of the page colour between them.
scripts/strip uses it for the animated strip of the README; it needs nothing beyond Python.

usage: pngsheet.py [--columns N] [--scale N] [--gap PX] OUT FRAME...

Reads 8-bit RGB or RGBA PNGs without interlacing (what the game's screenshots are) of one size.
A frame it cannot read stops it with the file and the reason, exit code 2, and OUT as it was.
"""

import argparse
import operator
import os
import struct
import sys
import tempfile
import zlib

PAGE = (24, 28, 38)  # the colour between frames: the dark of the game's night sky
SIGNATURE = b"\x89PNG\r\n\x1a\n"


class BadPng(Exception):
    pass


def _add_bytes(a: bytes, b: bytes) -> bytes:
    """Byte-wise (a + b) mod 256 of two rows, all bytes at once on Python's big integers."""
    n = len(a)
    high = int.from_bytes(b"\x80" * n, "big")
    low = high ^ int.from_bytes(b"\xff" * n, "big")
    x, y = int.from_bytes(a, "big"), int.from_bytes(b, "big")
    return (((x & low) + (y & low)) ^ ((x ^ y) & high)).to_bytes(n, "big")


def _sub_bytes(a: bytes, b: bytes) -> bytes:
    """Byte-wise (a - b) mod 256 of two rows."""
    n = len(a)
    high = int.from_bytes(b"\x80" * n, "big")
    ones = int.from_bytes(b"\xff" * n, "big")
    x, y = int.from_bytes(a, "big"), int.from_bytes(b, "big")
    return (((x | high) - (y & (ones ^ high))) ^ ((x ^ (ones ^ y)) & high)).to_bytes(n, "big")


def _unfilter(kind: int, row: bytearray, prev: bytes, bpp: int) -> bytes:
    if kind == 0:
        return bytes(row)
    if kind == 2:
        return _add_bytes(bytes(row), prev)
    if kind == 1:
        for x in range(bpp, len(row)):
            row[x] = (row[x] + row[x - bpp]) & 255
    elif kind == 3:
        for x in range(len(row)):
            left = row[x - bpp] if x >= bpp else 0
            row[x] = (row[x] + ((left + prev[x]) >> 1)) & 255
    elif kind == 4:
        for x in range(len(row)):
            a = row[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    else:
        raise BadPng(f"row filter {kind} is not one PNG has")
    return bytes(row)


def _drop_alpha(rgba: bytes) -> bytes:
    rgb = bytearray(len(rgba) // 4 * 3)
    for c in range(3):
        rgb[c::3] = rgba[c::4]
    return bytes(rgb)


def read_png(path: str):
    """Returns (width, height, rows): rows of RGB bytes, top first."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise BadPng(e.strerror or str(e))
    if not data.startswith(SIGNATURE):
        raise BadPng("not a PNG")
    at, header, idat = len(SIGNATURE), None, []
    while at + 8 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if len(body) != length:
            raise BadPng("cut short")
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None or not idat:
        raise BadPng("no image header or no image data")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise BadPng("only 8-bit RGB or RGBA without interlacing is read")
    bpp = 4 if colour == 6 else 3
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise BadPng(f"damaged image data ({e})")
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise BadPng("image data of the wrong size")
    rows, prev = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        prev = _unfilter(raw[start], bytearray(raw[start + 1:start + 1 + stride]), prev, bpp)
        rows.append(prev if bpp == 3 else _drop_alpha(prev))
    return width, height, rows


def write_png(path: str, width: int, height: int, rows) -> None:
    """Writes RGB rows, each filtered by its upper neighbour (a good guess for rendered frames),
    through a file beside the target renamed over it, so a failed write leaves the old file."""
    packed, prev = bytearray(), bytes(width * 3)
    for row in rows:
        packed += b"\x02" + _sub_bytes(row, prev)
        prev = row

    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(packed), 9)) + chunk(b"IEND", b""))
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".pngsheet-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(png)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def shrink(width: int, height: int, rows, scale: int):
    """Each scale x scale block becomes its average; a part block at the edge is dropped."""
    if scale == 1:
        return width, height, rows
    w, h, n = width // scale, height // scale, scale * scale
    step = scale * 3
    out = []
    for y in range(h):
        sums = [[0] * w for _ in range(3)]
        for source in rows[y * scale:(y + 1) * scale]:
            for dx in range(scale):
                for c in range(3):
                    start = dx * 3 + c
                    sums[c] = list(map(operator.add, sums[c], source[start:start + w * step:step]))
        row = bytearray(w * 3)
        for c in range(3):
            row[c::3] = bytes((v + n // 2) // n for v in sums[c])
        out.append(bytes(row))
    return w, h, out


def sheet(frames, columns: int, gap: int):
    """Lays out (width, height, rows) frames of one size; returns the sheet the same way."""
    width, height = frames[0][0], frames[0][1]
    count_rows = (len(frames) + columns - 1) // columns
    sheet_w = columns * width + (columns + 1) * gap
    sheet_h = count_rows * height + (count_rows + 1) * gap
    page = bytes(PAGE)
    blank_row = page * sheet_w
    out = [blank_row] * sheet_h
    for i, (_, _, rows) in enumerate(frames):
        left = gap + (i % columns) * (width + gap)
        top = gap + (i // columns) * (height + gap)
        for y, row in enumerate(rows):
            line = out[top + y]
            out[top + y] = line[:left * 3] + row + line[(left + width) * 3:]
    return sheet_w, sheet_h, out


def main(argv) -> int:
    parser = argparse.ArgumentParser(prog="pngsheet", description="Lays PNG frames out on one sheet.")
    parser.add_argument("--columns", type=int, default=4)
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--gap", type=int, default=8)
    parser.add_argument("out")
    parser.add_argument("frames", nargs="+")
    args = parser.parse_args(argv)
    if not 1 <= args.columns <= 64 or not 1 <= args.scale <= 16 or not 0 <= args.gap <= 256:
        print("pngsheet: --columns 1 to 64, --scale 1 to 16, --gap 0 to 256", file=sys.stderr)
        return 2
    frames = []
    for path in args.frames:
        try:
            width, height, rows = read_png(path)
        except BadPng as e:
            print(f"pngsheet: {path}: {e}; {args.out} is left as it was", file=sys.stderr)
            return 2
        if frames and (width, height) != (frames[0][0], frames[0][1]):
            print(f"pngsheet: {path}: {width}x{height}, the first frame is {frames[0][0]}x{frames[0][1]}; "
                  f"{args.out} is left as it was", file=sys.stderr)
            return 2
        frames.append((width, height, rows))
    frames = [shrink(*f, args.scale) for f in frames]
    try:
        write_png(args.out, *sheet(frames, args.columns, args.gap))
    except OSError as e:
        print(f"pngsheet: {args.out}: {e.strerror or e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
