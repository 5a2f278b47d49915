#!/usr/bin/env python3
"""scripts/pngsheet.py: PNGs of every row filter read back to their pixels, frames laid out where
the sheet's layout puts them and shrunk by their blocks' average, and bad frames refused with the
old sheet kept."""

import importlib.machinery
import os
import random
import struct
import subprocess
import sys
import tempfile
import types
import unittest
import zlib

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "pngsheet.py")
# The tool is a script, not a package: load it from its file.
loader = importlib.machinery.SourceFileLoader("pngsheet", SCRIPT)
pngsheet = types.ModuleType(loader.name)
loader.exec_module(pngsheet)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def encode(width, height, pixels, bpp, filters):
    """A PNG written the long way, row y filtered by filters[y % len(filters)]: the reader's oracle."""
    stride, packed, prev = width * bpp, bytearray(), bytes(width * bpp)
    for y in range(height):
        row, kind = pixels[y * stride:(y + 1) * stride], filters[y % len(filters)]
        out = bytearray([kind])
        for x in range(stride):
            a = row[x - bpp] if x >= bpp else 0
            c = prev[x - bpp] if x >= bpp else 0
            guess = [0, a, prev[x], (a + prev[x]) >> 1, paeth(a, prev[x], c)][kind]
            out.append((row[x] - guess) & 255)
        packed += out
        prev = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    colour = 6 if bpp == 4 else 2
    return (pngsheet.SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(packed))) + chunk(b"IEND", b""))


def solid(width, height, rgb):
    return bytes(rgb) * (width * height)


class PngSheet(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_tool(self, *args):
        return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)

    def test_every_row_filter_reads_back_to_its_pixels(self):
        rng = random.Random(7)
        for bpp in (3, 4):
            width, height = 9, 10
            pixels = bytes(rng.randrange(256) for _ in range(width * height * bpp))
            path = self.write(f"f{bpp}.png", encode(width, height, pixels, bpp, [0, 1, 2, 3, 4]))
            w, h, rows = pngsheet.read_png(path)
            self.assertEqual((w, h), (width, height))
            expected = [pixels[i:i + bpp][:3] for i in range(0, len(pixels), bpp)]
            got = [b"".join(rows)[i:i + 3] for i in range(0, width * height * 3, 3)]
            self.assertEqual(got, expected, f"{bpp} bytes a pixel")

    def test_the_sheet_puts_each_frame_in_its_place_shrunk_by_its_average(self):
        colours = [(200, 30, 30), (30, 200, 30), (30, 30, 200)]
        frames = [self.write(f"{i}.png", encode(4, 6, solid(4, 6, c), 3, [2])) for i, c in enumerate(colours)]
        # A checker of black and white becomes the grey between them.
        checker = bytes(v for y in range(6) for x in range(4) for v in ((255,) * 3 if (x + y) % 2 else (0,) * 3))
        frames.append(self.write("checker.png", encode(4, 6, checker, 3, [1, 4])))
        out = os.path.join(self.dir.name, "sheet.png")
        done = self.run_tool("--columns", "2", "--scale", "2", "--gap", "1", out, *frames)
        self.assertEqual(done.returncode, 0, done.stderr)
        w, h, rows = pngsheet.read_png(out)
        self.assertEqual((w, h), (2 * 2 + 3, 2 * 3 + 3))

        def pixel(x, y):
            return tuple(rows[y][x * 3:x * 3 + 3])

        self.assertEqual(pixel(0, 0), pngsheet.PAGE, "the gap")
        self.assertEqual(pixel(3, 2), pngsheet.PAGE, "between the columns")
        self.assertEqual(pixel(1, 1), colours[0])
        self.assertEqual(pixel(2, 3), colours[0])
        self.assertEqual(pixel(4, 1), colours[1], "the second frame right of the first")
        self.assertEqual(pixel(1, 5), colours[2], "the third under the first")
        self.assertEqual(pixel(5, 7), (128, 128, 128))

    def test_a_bad_frame_is_named_and_the_old_sheet_kept(self):
        good = self.write("good.png", encode(4, 4, solid(4, 4, (9, 9, 9)), 3, [0]))
        other_size = self.write("big.png", encode(6, 4, solid(6, 4, (9, 9, 9)), 3, [0]))
        whole = encode(4, 4, solid(4, 4, (9, 9, 9, 255)), 4, [0])
        cases = {
            "text.png": b"not an image at all",
            "cut.png": whole[:len(whole) - 30],
            "grey.png": whole.replace(struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0), struct.pack(">IIBBBBB", 4, 4, 8, 0, 0, 0, 0)),
        }
        out = self.write("sheet.png", b"the sheet from before")
        for name, data in cases.items():
            with self.subTest(name):
                bad = self.write(name, data)
                done = self.run_tool(out, good, bad)
                self.assertEqual(done.returncode, 2)
                self.assertIn(bad, done.stderr)
                self.assertIn("left as it was", done.stderr)
        done = self.run_tool(out, good, other_size)
        self.assertEqual(done.returncode, 2)
        self.assertIn("6x4", done.stderr)
        done = self.run_tool(out, good, os.path.join(self.dir.name, "missing.png"))
        self.assertEqual(done.returncode, 2)
        self.assertIn("missing.png", done.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"the sheet from before")
        self.assertEqual(sorted(n for n in os.listdir(self.dir.name) if n.startswith(".")), [], "no file left behind")


if __name__ == "__main__":
    unittest.main()
