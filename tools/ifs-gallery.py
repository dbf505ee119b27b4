#!/usr/bin/env python3
"""Draws the README's gallery: a few classic entries of tests/ifs/fixtures/classic.ifs, each a
density picture by fern-render, side by side in one PNG.

    tools/ifs-gallery.py [OUTPUT.png]     (default docs/ifs-gallery.png; needs build/bin/fern-render)

Standard library only: fern-render writes 8-bit RGB rows with the filter "none", which is all that
is read back here."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.environ.get("FERN_RENDER", os.path.join(ROOT, "build", "bin", "fern-render"))
DEFINITIONS = os.path.join(ROOT, "tests", "ifs", "fixtures", "classic.ifs")
TILE = 260
# Entry, colour, and the options that suit it.
ENTRIES = [
    ("fern", "0,255,150", []),
    ("dragon", "255,160,40", []),
    ("koch", "120,180,255", []),
    ("crystal", "255,90,160", []),
    ("tree", None, ["--color-by-map"]),
]


def chunks(data):
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        yield data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        at += 12 + length


def read_rows(path):
    data = open(path, "rb").read()
    header = next(body for kind, body in chunks(data) if kind == b"IHDR")
    width, height, depth, color_type = struct.unpack(">IIBB", header[:10])
    assert depth == 8 and color_type == 2, "expected 8-bit RGB"
    pixels = zlib.decompress(b"".join(body for kind, body in chunks(data) if kind == b"IDAT"))
    stride = 1 + 3 * width
    rows = [pixels[y * stride : (y + 1) * stride] for y in range(height)]
    assert all(row[0] == 0 for row in rows), "expected the filter none"
    return [row[1:] for row in rows]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, rows):
    width, height = len(rows[0]) // 3, len(rows)
    image = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        text = "fern-render density pictures of " + ", ".join(e[0] for e in ENTRIES)
        out.write(chunk(b"tEXt", b"Comment\0" + text.encode("ascii")))
        out.write(chunk(b"IDAT", image))
        out.write(chunk(b"IEND", b""))


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "ifs-gallery.png")
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"ifs-gallery.py: {PROGRAM} is missing; build first")
    tiles = []
    with tempfile.TemporaryDirectory() as work:
        for name, color, extra in ENTRIES:
            tile = os.path.join(work, name + ".png")
            command = [PROGRAM, "--ifs", DEFINITIONS, "--name", name, "--seed", "1",
                       "--width", str(TILE), "--height", str(TILE), "--points", "3000000",
                       "--style", "density", "--supersample", "2", "--output", tile]
            command += ["--color", color] if color else []
            command += extra
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            tiles.append(read_rows(tile))
    write_png(output, [b"".join(tile[y] for tile in tiles) for y in range(TILE)])


if __name__ == "__main__":
    main()
