#!/usr/bin/python3
"""Times fern-render against flam3-render, the flame renderer, drawing the same pictures: the
program's fern and the fern of a definition file, as points and as density, at each size and
number of threads. Each picture is drawn by both in turn (fern-render, flam3-render, fern-render,
...), both pinned with taskset to the same, idlest processors, and timed as whole processes, from
start to the PNG written. Prints, for each picture, the median time of each, the ratio of the
medians (fern-render / flam3-render) and the smallest and largest ratio of a pair.

    bench/peer/run.py [--fern-render build/bin/fern-render] [--reps 3]
    bench/peer/run.py --check-framing    # how closely the two pictures are framed, no timing

Needs Python 3's standard library, taskset and flam3-render (Debian: flam3-utils, flam3-palette);
run by hand, never by the tests. The full run takes about half an hour.
"""

import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import flames  # noqa: E402
import png_pixels  # noqa: E402
from processors import idlest_processors  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
DEFINITIONS = REPO / "tests" / "ifs" / "fixtures" / "classic.ifs"

# Each picture: its name, whose fern (the program's or the file's), the view, the style.
PICTURES = {
    "fern": ("program", None, "points"),
    "fern-density": ("program", None, "density"),
    "file-view": ("file", "explicit", "points"),
    "file-view-density": ("file", "explicit", "density"),
    "file-fitted": ("file", "fitted", "points"),
    "file-fitted-density": ("file", "fitted", "density"),
}


def allowed_processors():
    return sorted(os.sched_getaffinity(0))


def run(command, env=None):
    """Runs `command` to its end and returns its wall time in seconds; stops the benchmark if it
    fails."""
    start = time.perf_counter()
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"run.py: {' '.join(command)} failed with status {result.returncode}: "
                 f"{result.stderr.decode(errors='replace').strip()}")
    return elapsed


class Setup:
    """The flames, the commands of both renderers and where their pictures go."""

    def __init__(self, args, work):
        self.args, self.work = args, work
        self.file_maps = flames.read_entry(DEFINITIONS, "fern")

    def camera(self, fern, width, height):
        if fern == "program":
            return flames.press_camera(width, height)
        return flames.fitted_camera(flames.CLASSIC_FERN_EXTENT, width, height)

    def flame(self, fern, width, height):
        """The path of the flame for `fern` at this size, written on first use."""
        path = self.work / f"{fern}-{width}x{height}.flam3"
        if not path.exists():
            maps = flames.PROGRAM_FERN if fern == "program" else self.file_maps
            camera = self.camera(fern, width, height)
            path.write_text(flames.flame_text(f"{fern} fern", maps, camera, width, height,
                                              self.args.points_per_pixel))
        return path

    def points(self, width, height):
        return self.args.points_per_pixel * width * height

    def fern_render(self, picture, width, height, threads, output):
        fern, view, style = PICTURES[picture]
        command = [str(self.args.fern_render), "--seed", "1", "--width", str(width),
                   "--height", str(height), "--points", str(self.points(width, height))]
        if fern == "file":
            command += ["--ifs", str(DEFINITIONS), "--name", "fern"]
            if view == "explicit":
                command += ["--view", self.camera(fern, width, height).view(width, height)]
        if style == "density":
            command += ["--style", "density"]
        chains = self.args.chains or threads
        if chains > 1:
            command += ["--chains", str(chains)]
        return command + ["--threads", str(threads), "--output", str(output)]

    def flam3_render(self, picture, width, height, threads, output):
        flame = self.flame(PICTURES[picture][0], width, height)
        env = dict(os.environ, nthreads=str(threads), isaac_seed="1", verbose="0", format="png")
        env["in"], env["out"] = str(flame), str(output)
        return ["flam3-render"], env


def drawn_by_flam3(path):
    """The number of points flam3 says it drew into a picture, to its six digits (%g)."""
    return float(png_pixels.text_chunks(path).get(b"flam3_samples", b"-1"))


def time_pictures(setup, args):
    allowed = allowed_processors()
    rows, notes = [], []
    for size in args.sizes:
        for threads in args.threads:
            if threads > len(allowed):
                notes.append(f"{threads} threads at {size} x {size} left out: only "
                             f"{len(allowed)} processors here")
                continue
            cpus = idlest_processors(threads, allowed)
            notes.append(f"{size} x {size}, {threads} thread(s): processors {cpus}")
            for picture in args.pictures:
                ours_png = setup.work / f"{picture}-fern-render.png"
                theirs_png = setup.work / f"{picture}-flam3.png"
                ours_cmd = ["taskset", "-c", cpus] + setup.fern_render(
                    picture, size, size, threads, ours_png)
                theirs_cmd, theirs_env = setup.flam3_render(picture, size, size, threads,
                                                            theirs_png)
                theirs_cmd = ["taskset", "-c", cpus] + theirs_cmd
                ours, theirs = [], []
                for _ in range(args.reps):
                    ours.append(run(ours_cmd))
                    theirs.append(run(theirs_cmd, theirs_env))
                points = setup.points(size, size)
                drawn = drawn_by_flam3(theirs_png)
                if abs(drawn - points) > points * 1e-5:
                    notes.append(f"{picture} {size} x {size}: flam3 drew {drawn:.6g} points, "
                                 f"not {points}")
                ratios = [o / t for o, t in zip(ours, theirs)]
                row = (picture, size, threads, points, statistics.median(ours),
                       statistics.median(theirs), min(ratios), max(ratios))
                rows.append(row)
                print(f"{picture} {size}x{size} T={threads}: fern-render "
                      f"{' '.join(f'{v:.3f}' for v in ours)} s, flam3-render "
                      f"{' '.join(f'{v:.3f}' for v in theirs)} s", file=sys.stderr, flush=True)
    return rows, notes


def describe_machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), platform.machine())
    return f"{model}, {os.cpu_count()} processors, Linux {platform.release()}"


def versions(args):
    ours = subprocess.run([str(args.fern_render), "--version"], capture_output=True, text=True)
    theirs = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "flam3-utils"],
                            capture_output=True, text=True)
    return ours.stdout.splitlines()[0] if ours.stdout else "?", theirs.stdout.strip() or "?"


def report(rows, notes, args, started):
    ours, theirs = versions(args)
    print(f"{datetime.date.today()}, {describe_machine()}")
    print(f"{ours}; flam3-render {theirs}; {args.reps} pairs a picture, "
          f"{args.points_per_pixel} points a pixel; wall time of the whole process, medians")
    print()
    print("| picture | size | threads | points | fern-render | flam3-render "
          "| fern-render / flam3-render | min-max of the pairs |")
    print("|---|---|---|---:|---:|---:|---:|---|")
    for picture, size, threads, points, ours_s, theirs_s, low, high in rows:
        print(f"| {picture} | {size} x {size} | {threads} | {points:,} | {ours_s:.3f} s "
              f"| {theirs_s:.3f} s | {ours_s / theirs_s:.3f} | {low:.3f}-{high:.3f} |")
    print()
    for note in notes:
        print(f"- {note}")
    print(f"- the whole run: {time.perf_counter() - started:.0f} s")


def check_framing(setup, args):
    """Draws each picture once with both at the first size on one thread and compares the
    pixels they light."""
    size = args.sizes[0]
    print(f"lit pixels at {size} x {size}, {setup.points(size, size):,} points:")
    theirs_by_fern = {}
    for picture in args.pictures:
        ours_png = setup.work / f"{picture}-fern-render.png"
        run(setup.fern_render(picture, size, size, 1, ours_png))
        fern = PICTURES[picture][0]
        if fern not in theirs_by_fern:
            theirs_png = setup.work / f"{fern}-flam3.png"
            command, env = setup.flam3_render(picture, size, size, 1, theirs_png)
            run(command, env)
            theirs_by_fern[fern] = png_pixels.lit_pixels(theirs_png)[2]
        found = png_pixels.framing(png_pixels.lit_pixels(ours_png)[2], theirs_by_fern[fern])
        print(f"  {picture}: fern-render {found['ours']}, flam3-render {found['theirs']}, "
              f"both {found['common']} ({found['common'] / found['ours']:.2%} of fern-render's); "
              f"best shift of fern-render's {found['best_shift']}, both then "
              f"{found['common_at_best']}")


def numbers(text):
    return [int(v) for v in text.split(",")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fern-render", type=Path, default=REPO / "build" / "bin" / "fern-render",
                        help="the fern-render to time (default: build/bin/fern-render)")
    parser.add_argument("--reps", type=int, default=3, help="pairs of runs a picture (3)")
    parser.add_argument("--sizes", type=numbers, default=[1000, 4000],
                        help="square picture sizes, comma-separated (1000,4000)")
    parser.add_argument("--threads", type=numbers, default=[1, 8],
                        help="numbers of threads, comma-separated (1,8)")
    parser.add_argument("--points-per-pixel", type=int, default=20,
                        help="points drawn a pixel, flam3's quality (20)")
    parser.add_argument("--chains", type=int, default=0,
                        help="fern-render's --chains (default: as many as the threads)")
    parser.add_argument("--pictures", type=lambda s: s.split(","), default=list(PICTURES),
                        help="comma-separated, of " + ", ".join(PICTURES))
    parser.add_argument("--keep", type=Path, help="keep the flames and pictures in this folder")
    parser.add_argument("--check-framing", action="store_true",
                        help="compare the lit pixels of both renderers' pictures; no timing")
    args = parser.parse_args()
    for picture in args.pictures:
        if picture not in PICTURES:
            parser.error(f"unknown picture {picture}")
    if shutil.which("flam3-render") is None:
        sys.exit("run.py: flam3-render is missing; install it as root with\n"
                 "  apt-get install -y flam3-utils flam3-palette\n"
                 "(bash scripts/setup.sh test installs it too)")
    if not os.access(args.fern_render, os.X_OK):
        sys.exit(f"run.py: no fern-render at {args.fern_render}; build it first")
    args.fern_render = args.fern_render.resolve()

    started = time.perf_counter()
    with tempfile.TemporaryDirectory(prefix="peer-bench-") as scratch:
        work = args.keep or Path(scratch)
        work.mkdir(parents=True, exist_ok=True)
        setup = Setup(args, work)
        if args.check_framing:
            check_framing(setup, args)
            return
        rows, notes = time_pictures(setup, args)
        report(rows, notes, args, started)


if __name__ == "__main__":
    main()
