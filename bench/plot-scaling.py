#!/usr/bin/python3
"""Plots fern-render's drawing over threads from fern_bench's JSON output: the speed-up of 64
chains on T threads against one thread, beside the ideal and beside what T threads each drawing
a picture of their own give on the same machine.

    build/bin/fern_bench --benchmark_filter='Floor/20000000|RenderDrawing|Independent' \\
        --benchmark_repetitions=3 --benchmark_out=drawing.json --benchmark_out_format=json
    /usr/bin/python3 bench/plot-scaling.py drawing.json docs/thread-scaling.png

Needs matplotlib (Debian: python3-matplotlib, for /usr/bin/python3); run by hand, never by the
tests.
"""

import json
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SCALING = re.compile(r"^BM_RenderDrawing/(\d+)/64/(\d+)(/|$)")
FLOOR = re.compile(r"^BM_Floor/(\d+)(/|$)")
INDEPENDENT = re.compile(r"^BM_IndependentDrawings/(\d+)(/|$)")


def best_runs(path):
    """The best real time of each benchmark over its repetitions, in milliseconds, and the best
    points_per_second of those that count it."""
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    best, rates = {}, {}
    for run in runs:
        if run.get("run_type") != "iteration" or run.get("error_occurred"):
            continue
        name = run["run_name"]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        time = run["real_time"] * scale
        best[name] = min(best.get(name, time), time)
        if "points_per_second" in run:
            rates[name] = max(rates.get(name, 0.0), run["points_per_second"])
    return best, rates


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot-scaling.py BENCHMARK.json OUTPUT.png")
    best, rates = best_runs(sys.argv[1])
    independent = {}
    for name, rate in rates.items():
        if m := INDEPENDENT.match(name):
            independent[int(m.group(1))] = rate
    # The scaling is the run with the most points; fewer points in 64 chains are other rows.
    scaling = {}
    floor = None
    for name, time in best.items():
        if m := SCALING.match(name):
            scaling.setdefault(int(m.group(1)), {})[int(m.group(2))] = time
        elif (m := FLOOR.match(name)) and m.group(1) == "20000000":
            floor = time / 20_000_000
    if not scaling:
        sys.exit(f"{sys.argv[1]}: no BM_RenderDrawing/.../64/T runs")
    points = max(scaling)
    threads = scaling[points]
    if 1 not in threads:
        sys.exit(f"{sys.argv[1]}: no BM_RenderDrawing/{points}/64/1 run to scale against")
    counts = sorted(threads)
    speedup = [threads[1] / threads[t] for t in counts]

    fig, left = plt.subplots(figsize=(7, 4.2), dpi=110)
    left.plot(counts, counts, "--", color="0.6", label="ideal")
    if 1 in independent:
        alone = sorted(independent)
        left.plot(alone, [independent[t] / independent[1] for t in alone], "s:", color="#7a7aa8",
                  label="threads drawing pictures of their own")
    left.plot(counts, speedup, "o-", color="#1a8f5a", label=f"64 chains, {points:,} points")
    for t, s in zip(counts, speedup):
        left.annotate(f"{s:.2f}x", (t, s), textcoords="offset points", xytext=(6, -12))
    left.set_xlabel("threads (--threads T)")
    left.set_ylabel("speed-up against one thread")
    left.set_xticks(counts)
    left.set_ylim(0, max(counts) + 1)
    left.grid(True, color="0.9")
    title = "fern-render's drawing over threads"
    if floor is not None:
        title += f" (one thread: {threads[1] / points / floor:.3f}x the plain loop)"
    left.set_title(title, fontsize=10)
    left.legend(loc="upper left")
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
