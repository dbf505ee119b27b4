"""The flames that make flam3-render draw what fern-render draws: the same affine maps and
weights, the same picture size and number of points, and a camera that puts every point in the
pixel fern-render puts it in.

flam3's camera maps a point to column floor((x - cx) s + W / 2) and row floor((y - cy) s + H / 2),
y growing downward, and its xform coefs="a d b e c f" means x' = a x + b y + c, y' = d x + e y + f
(both checked by rendering single points). fern-render's y grows upward, so the flames hold
the maps mirrored in y, Y = -y: x' = a x - b Y + c, Y' = -d x + e Y - f.
"""

import re
from dataclasses import dataclass


@dataclass(frozen=True)
class Map:
    """x' = a x + b y + c, y' = d x + e y + f, chosen with weight w; y grows upward."""

    a: float
    b: float
    c: float
    d: float
    e: float
    f: float
    w: float


# The program's own fern: the four maps of NextFernPoint in fern/fern_iteration.hpp, chosen at
# the thresholds 0.85, 0.92 and 0.99 of the random real, so weighted 0.85, 0.07, 0.07, 0.01.
PROGRAM_FERN = (
    Map(0.84, -0.045, 0.0, 0.045, 0.86, 1.6, 0.85),
    Map(0.25, -0.26, 0.0, 0.23, 0.25, 1.6, 0.07),
    Map(-0.135, 0.28, 0.0, 0.26, 0.245, 0.44, 0.07),
    Map(0.0, 0.0, 0.0, 0.0, 0.16, 0.0, 0.01),
)

# The extent of the fern of tests/ifs/fixtures/classic.ifs (3,000,000 points of its chain),
# rounded outward: the flame's camera for that fern is the view fern-render fits to it.
CLASSIC_FERN_EXTENT = (-2.1820, 0.0, 2.6558, 9.9983)
FIT_MARGIN = 0.02  # fern-render's fitted view leaves 2 % of the width and height on each side


@dataclass(frozen=True)
class Camera:
    """The flame's framing in fern-render's units (y upward): the picture's centre and its
    pixels per unit."""

    center_x: float
    center_y: float
    scale: float

    def view(self, width, height):
        """fern-render's --view XMIN,YMIN,XMAX,YMAX for the region this camera shows."""
        half_w, half_h = width / 2 / self.scale, height / 2 / self.scale
        corners = (self.center_x - half_w, self.center_y - half_h,
                   self.center_x + half_w, self.center_y + half_h)
        return ",".join(repr(v) for v in corners)


def press_camera(width, height):
    """The framing of fern-render's own fern, that of the window's press: x = 0 on column W / 2
    (integer division), y = 0 on row H - 5, (H - 40) / 10 whole pixels a unit, a point in the
    pixel its scaled coordinates round to."""
    scale = (height - 40) // 10
    return Camera((width / 2 - width // 2 - 0.5) / scale, (height / 2 - 4.5) / scale, scale)


def fitted_camera(extent, width, height):
    """The framing fern-render fits to `extent` (XMIN, YMIN, XMAX, YMAX): one scale, centred,
    the margins on each side."""
    x_min, y_min, x_max, y_max = extent
    usable = 1 - 2 * FIT_MARGIN
    scale = min(width * usable / (x_max - x_min), height * usable / (y_max - y_min))
    return Camera((x_min + x_max) / 2, (y_min + y_max) / 2, scale)


def read_entry(path, name):
    """The 2D entry `name` (any case) of a classic IFS definition file: NAME { a b c d e f p ...
    } with x' = a x + b y + e, y' = c x + d y + f. Enough of the format for the benchmark's one
    fixture; fern-render's parser is the one that checks files."""
    text = re.sub(r";[^\n]*", "", open(path, encoding="utf-8").read())
    for entry_name, body in re.findall(r"([^\s{}]+)\s*\{([^}]*)\}", text):
        if entry_name.lower() == name.lower():
            numbers = [float(v) for v in re.split(r"[\s,]+", body.strip()) if v]
            if not numbers or len(numbers) % 7:
                raise ValueError(f"{path}: entry {name} is not 7 numbers a map")
            return tuple(Map(a, b, e, c, d, f, p)
                         for a, b, c, d, e, f, p in zip(*[iter(numbers)] * 7))
    raise ValueError(f"{path}: no entry {name}")


def flame_text(name, maps, camera, width, height, quality):
    """A flame of `maps` in one colour (fern-render's 0,255,150), framed by `camera`, drawing
    quality x width x height points: one sample a pixel (supersample 1), no spatial filter
    (filter 0 spreads a point over no other pixel) and no density estimation (radius 0)."""
    xforms = "\n".join(
        f'  <xform weight="{m.w!r}" color="0" linear="1" '
        f'coefs="{m.a!r} {-m.d!r} {-m.b!r} {m.e!r} {m.c!r} {-m.f!r}"/>' for m in maps)
    return (
        f'<flame name="{name}" size="{width} {height}" '
        f'center="{camera.center_x!r} {-camera.center_y!r}" scale="{camera.scale!r}" rotate="0" '
        f'zoom="0" supersample="1" filter="0" quality="{quality}" '
        f'estimator_radius="0" background="0 0 0" brightness="4" gamma="2.2" vibrancy="1">\n'
        f"{xforms}\n"
        # Two entries of the palette; flam3 fills the others in between, all the same colour.
        '  <color index="0" rgb="0 255 150"/>\n'
        '  <color index="255" rgb="0 255 150"/>\n'
        "</flame>\n")
