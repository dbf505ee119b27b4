"""What the benchmark reads back from the PNG files of both renderers: the text chunks (flam3
records the number of points it drew as flam3_samples) and the set of pixels that are not
background, to tell how closely the two pictures are framed. 8-bit pictures only, as both write
here."""

import struct
import zlib

_CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # by PNG colour type


def _chunks(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at = 8
    while at + 8 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def text_chunks(path):
    """The tEXt chunks of a PNG file, keyword to text."""
    return dict(body.split(b"\0", 1) for kind, body in _chunks(path) if kind == b"tEXt")


def _unfilter(raw, width, height, channels):
    stride = width * channels
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((v + p) & 255 for v, p in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + (left + previous[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up_left = previous[i - channels] if i >= channels else 0
                up = previous[i]
                pa, pb, pc = abs(up - up_left), abs(left - up_left), abs(left + up - 2 * up_left)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + guess) & 255
        yield bytes(line)
        previous = line


def lit_pixels(path):
    """(width, height, the set of (column, row) whose colour channels are not all 0) of an
    8-bit PNG on a black background."""
    header, compressed = None, []
    for kind, body in _chunks(path):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or interlace or colour_type not in _CHANNELS:
        raise ValueError(f"{path}: only 8-bit, non-interlaced pictures are read here")
    channels = _CHANNELS[colour_type]
    colour = min(channels, 3)
    raw = zlib.decompress(b"".join(compressed))
    lit = set()
    for row, line in enumerate(_unfilter(raw, width, height, channels)):
        for column in range(width):
            at = column * channels
            if any(line[at:at + colour]):
                lit.add((column, row))
    return width, height, lit


def framing(ours, theirs, reach=2):
    """How the lit pixels of two pictures of one size agree: the counts of each and in common,
    and the shift (dx, dy) of ours within `reach` pixels that puts most of them in common."""
    best = max(((len({(x + dx, y + dy) for x, y in ours} & theirs), dx, dy)
                for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)),
               key=lambda t: (t[0], -abs(t[1]) - abs(t[2])))
    return {"ours": len(ours), "theirs": len(theirs), "common": len(ours & theirs),
            "best_shift": (best[1], best[2]), "common_at_best": best[0]}
