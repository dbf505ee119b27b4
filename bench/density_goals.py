#!/usr/bin/python3
"""Times whole fern-render runs for the goals of its density pictures, each against its own
reference measured in the same run: a definition file's fern against the program's own, the
fitted view against the view given, 4,000 x 4,000 against 1,000 x 1,000 for the same points, eight
threads against one. With --baseline, each command is timed with a second fern-render too (an
older build, say), and the speed-up of ours over it is printed.

    bench/density_goals.py [--fern-render build/bin/fern-render] [--baseline OLD] [--reps 3]

The runs of one comparison alternate (ours, reference, ours, ...), each pinned with taskset to the
idlest processors of the moment, one for one thread and nine for eight (eight threads and the
main thread's waiting). Prints the medians, their ratio against the goal, and the smallest and
largest ratio of a pair. Needs Python 3's standard library and taskset; run by hand, never by the
tests. The whole run takes some ten minutes.
"""

import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from processors import idlest_processors

REPO = Path(__file__).resolve().parents[1]
CLASSIC = REPO / "tests" / "ifs" / "fixtures" / "classic.ifs"


def timed(binary, args, threads, output):
    cpus = idlest_processors(1 if threads == 1 else threads + 1, seconds=0.3)
    command = ["taskset", "-c", cpus, str(binary)] + args + ["--output", str(output)]
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"density_goals.py: {' '.join(command)} failed: {result.stderr.decode().strip()}")
    return elapsed


def threads_of(args):
    return int(args[args.index("--threads") + 1])


def fern(points, side, threads, chains=1, style="density", extra=()):
    return ["--seed", "1", "--width", str(side), "--height", str(side), "--points", str(points),
            "--style", style, "--threads", str(threads), "--chains", str(chains), *extra]


def file_fern(points, side, threads, chains=1, style="density", extra=()):
    return fern(points, side, threads, chains, style,
                ["--ifs", str(CLASSIC), "--name", "fern", *extra])


# The view that the fitted view of the file's fern shows, given.
FERN_VIEW = ["--view", "-2.1820,0,2.6558,9.9983"]

# Each comparison: what it measures, ours, the reference, the goal, and whether the goal is a
# least ratio (reference / ours) rather than a most (ours / reference).
def comparisons(points):
    many = 4 * points
    return [
        ("file's fern / program's fern, density", file_fern(points, 1000, 1),
         fern(points, 1000, 1), 1.3, False),
        ("file's fern / program's fern, points", file_fern(points, 1000, 1, style="points"),
         fern(points, 1000, 1, style="points"), 1.3, False),
        ("file's fern, 8 chains / program's fern, 8 chains", file_fern(points, 1000, 1, 8),
         fern(points, 1000, 1, 8), 1.3, False),
        ("file's fern fitted / with its view given", file_fern(points, 1000, 1),
         file_fern(points, 1000, 1, extra=FERN_VIEW), 1.15, False),
        ("file's fern 4000 x 4000 / 1000 x 1000, 8 chains", file_fern(many, 4000, 1, 8),
         file_fern(many, 1000, 1, 8), 1.5, False),
        ("program's fern 4000 x 4000 / 1000 x 1000, 8 chains", fern(many, 4000, 1, 8),
         fern(many, 1000, 1, 8), 1.5, False),
        ("file's fern 4000 x 4000, 64 chains: 1 thread / 8 threads", file_fern(many, 4000, 8, 64),
         file_fern(many, 4000, 1, 64), 6.5, True),
        ("file's fern 4000 x 4000, 8 chains: 1 thread / 8 threads", file_fern(many, 4000, 8, 8),
         file_fern(many, 4000, 1, 8), 6.5, True),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fern-render", type=Path, default=REPO / "build" / "bin" / "fern-render")
    parser.add_argument("--baseline", type=Path, help="a second fern-render to time each run with")
    parser.add_argument("--reps", type=int, default=3, help="pairs of runs a comparison (3)")
    parser.add_argument("--points", type=int, default=100_000_000,
                        help="points of the 1,000 x 1,000 pictures; the others take 4 times (1e8)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="density-goals-") as scratch:
        output = Path(scratch) / "picture.png"
        for what, ours, reference, goal, at_least in comparisons(args.points):
            binaries = [("ours", args.fern_render, ours), ("reference", args.fern_render, reference)]
            if args.baseline:
                binaries += [("baseline ours", args.baseline, ours),
                             ("baseline reference", args.baseline, reference)]
            times = {name: [] for name, _, _ in binaries}
            for _ in range(args.reps):
                for name, binary, run_args in binaries:
                    times[name].append(timed(binary, run_args, threads_of(run_args), output))
            pairs = [(r / o if at_least else o / r)
                     for o, r in zip(times["ours"], times["reference"])]
            ours_s, ref_s = statistics.median(times["ours"]), statistics.median(times["reference"])
            ratio = ref_s / ours_s if at_least else ours_s / ref_s
            met = ratio >= goal if at_least else ratio <= goal
            print(f"{what}: {ours_s:.3f} s against {ref_s:.3f} s, {ratio:.3f}x "
                  f"(goal {'>=' if at_least else '<='} {goal}x{'' if met else ', MISSED'}), "
                  f"pairs {min(pairs):.3f}-{max(pairs):.3f}", flush=True)
            if args.baseline:
                old_o = statistics.median(times["baseline ours"])
                old_r = statistics.median(times["baseline reference"])
                print(f"    baseline: {old_o:.3f} s and {old_r:.3f} s, so ours is "
                      f"{old_o / ours_s:.2f}x and {old_r / ref_s:.2f}x as fast", flush=True)


if __name__ == "__main__":
    main()
