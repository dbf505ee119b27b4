#!/usr/bin/env python3
"""Draws the README's gallery: classic entries of tests/ifs/fixtures/classic.ifs and the example
files of dist/examples, each a density picture by fern-render in a colour, a palette or flame
colouring, side by side in one PNG.

    tools/ifs-gallery.py [OUTPUT.png]     (default docs/ifs-gallery.png; needs build/bin/fern-render
                                           and the palettes of the flam3-palette package)

Standard library only: fern-render's 8-bit RGB rows are unfiltered here as any PNG reader does."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.environ.get("FERN_RENDER", os.path.join(ROOT, "build", "bin", "fern-render"))
CLASSIC = os.path.join(ROOT, "tests", "ifs", "fixtures", "classic.ifs")
EXAMPLES = os.path.join(ROOT, "dist", "examples")
TILE = 220
# File, entry, and the options that suit it.
ENTRIES = [
    (CLASSIC, "fern", []),
    (os.path.join(EXAMPLES, "maple-leaf.ifs"), "maple", ["--palette", "25"]),
    (os.path.join(EXAMPLES, "spiral-galaxy.ifs"), "galaxy",
     ["--color-by-map", "blend", "--palette", "150"]),
    (CLASSIC, "dragon", ["--color-by-map", "blend", "--palette", "101"]),
    (os.path.join(EXAMPLES, "solids.ifs"), "tetrahedron",
     ["--rotate", "30,40,0", "--perspective", "4", "--palette", "40"]),
    (CLASSIC, "tree", ["--color-by-map"]),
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
    rows, previous = [], bytearray(3 * width)
    for y in range(height):
        kind, row = pixels[y * stride], bytearray(pixels[y * stride + 1 : (y + 1) * stride])
        for x in range(len(row)):
            left = row[x - 3] if x >= 3 else 0
            up, up_left = previous[x], previous[x - 3] if x >= 3 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - up_left
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - up_left), 2, up_left))
                row[x] = (row[x] + near[2]) & 255
        rows.append(bytes(row))
        previous = row
    return rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, rows):
    width, height = len(rows[0]) // 3, len(rows)
    image = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        text = "fern-render density pictures of " + ", ".join(e[1] for e in ENTRIES)
        out.write(chunk(b"tEXt", b"Comment\0" + text.encode("ascii")))
        out.write(chunk(b"IDAT", image))
        out.write(chunk(b"IEND", b""))


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "ifs-gallery.png")
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"ifs-gallery.py: {PROGRAM} is missing; build first")
    tiles = []
    with tempfile.TemporaryDirectory() as work:
        for definitions, name, extra in ENTRIES:
            tile = os.path.join(work, name + ".png")
            command = [PROGRAM, "--ifs", definitions, "--name", name, "--seed", "1",
                       "--width", str(TILE), "--height", str(TILE), "--points", "4000000",
                       "--chains", "8", "--style", "density", "--supersample", "2",
                       "--output", tile]
            command += extra
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            tiles.append(read_rows(tile))
    write_png(output, [b"".join(tile[y] for tile in tiles) for y in range(TILE)])


if __name__ == "__main__":
    main()
