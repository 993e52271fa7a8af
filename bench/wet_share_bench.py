#!/usr/bin/env python3
"""What a step costs per cell as its wet share and pattern change, against the all-wet step, build
against build.

usage: wet_share_bench.py --bin BUILD/bin [--bin OTHER/bin ...] [--side N] [--steps S] [--rounds R]
                          [--models M ...] [--schemes godunov muscl_evr] [--patterns P ...]
                          [--callgrind-side N] [--callgrind-steps S] [--no-rates] [--no-callgrind]

On a grid of N x N unit squares (300 x 300 by default), walls all round, no friction, storage off,
the same fixed step of 0.002 s (dt_max) and the same number of steps, the time loop runs from each
of these states:
  wet        every cell wet: the radial dam break of memory_bench.py (2 m inside a circle, 0.5 m
             outside), the reference of the ratios
  half       a flat bed, 1 m of water at rest over the western half, the rest dry
  tide40/50/60
             a beach rising 2 m along x, the tide up to the shoreline that leaves 40, 50 or 60 %
             of the cells wet, running up the beach at 0.2 m/s (three moments of a tide that
             swings between them)
  scatter10/30/50
             a flat bed, 10, 30 or 50 % of the cells, drawn at random (fixed seed), holding 0.5 m
             at rest, every other cell dry
  dry1       a column of 2 m on a circle of 1 % of the grid in its middle, the rest dry
Per model and scheme it prints, for each build, every pattern's cost per step over the all-wet
one's: callgrind's instructions of runTimeLoop on a smaller grid (the repeatable figure: the count
does not depend on the machine's load) and the processor time of the time loop (the solver's
"Total clock time", median of R rounds, the builds interleaved). The share of cells wet at the
start is printed beside each pattern's name. Work folders go to /dev/shm.
"""
import argparse
import math
import os
import random
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import loop_bench as lb  # noqa: E402
import memory_bench as mb  # noqa: E402
from solver_models import solver_models  # noqa: E402

PATTERNS = ["half", "tide40", "tide50", "tide60", "scatter10", "scatter30", "scatter50", "dry1"]
BEACH_RISE = 2.0  # m over the grid's length


def initial_conditions(pattern, nx, ny):
    """The per-cell map of the pattern (None: memory_bench's all-wet dam break) and its wet share."""
    rows = []
    wet = 0
    rng = random.Random(66)
    for j in range(ny):
        for i in range(nx):
            x, y = i + 0.5, j + 0.5
            h = q = 0.0
            if pattern == "half":
                h = 1.0 if x < 0.5 * nx else 0.0
            elif pattern.startswith("tide"):
                level = BEACH_RISE * int(pattern[4:]) / 100.0
                h = max(0.0, level - BEACH_RISE * x / nx)
                q = 0.2 * h
            elif pattern.startswith("scatter"):
                h = 0.5 if rng.random() < int(pattern[7:]) / 100.0 else 0.0
            elif pattern == "dry1":
                r2 = 0.01 * nx * ny / math.pi
                h = 2.0 if (x - 0.5 * nx) ** 2 + (y - 0.5 * ny) ** 2 < r2 else 0.0
            wet += h > 0.0
            rows.append("%.17g\t%.17g\t0\n" % (h, q) if h > 0.0 else "0\t0\t0\n")
    return "Unif\t0\n==== Default Param\nh\tq\tr\n0\t0\t0\n==== Distrib\n" + "".join(rows), wet / (nx * ny)


def make_grid(work, side, beach, converter):
    """A grid of side x side unit squares, walls all round: flat, or a beach rising along x."""
    folder = os.path.join(work, "beach" if beach else "flat")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    args = [sys.executable, os.path.join(HERE, "gen_mesh.py"), str(side * side), "quad", folder]
    if beach:
        args += ["--zslope", repr(-BEACH_RISE / side)]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    words = out.split()
    nx, ny = int(words[1]), int(words[3])
    os.remove(os.path.join(folder, "primary_files", "bc.txt"))
    mb.write(os.path.join(folder, "primary_files", "input.conv"),
             "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n")
    os.makedirs(os.path.join(folder, "input"), exist_ok=True)
    subprocess.run([converter, folder], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return folder, nx, ny


def prepare(folder, pattern, model, scheme, nx, ny, steps):
    ic = os.path.join(folder, "input", "initial_conditions_map.txt")
    if os.path.exists(ic):
        os.remove(ic)
    share = 1.0
    if pattern != "wet":
        text, share = initial_conditions(pattern, nx, ny)
        mb.write(ic, text)
    lb.prepare(folder, model, scheme, nx, ny, steps, False)
    return share


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", action="append", required=True)
    ap.add_argument("--work", default="/dev/shm/murv_wet_share_bench_%d" % os.getpid())
    ap.add_argument("--side", type=int, default=300)
    ap.add_argument("--steps", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--models", nargs="+")
    ap.add_argument("--schemes", nargs="+", default=["godunov", "muscl_evr"])
    ap.add_argument("--patterns", nargs="+", default=PATTERNS, choices=PATTERNS)
    ap.add_argument("--callgrind-side", type=int, default=100)
    ap.add_argument("--callgrind-steps", type=int, default=20)
    ap.add_argument("--no-rates", action="store_true")
    ap.add_argument("--no-callgrind", action="store_true")
    a = ap.parse_args()
    bins = [os.path.abspath(b) for b in a.bin]
    models = a.models or solver_models(bins[0])
    for i, b in enumerate(bins):
        print("build %d: %s" % (i, b))
    converter = os.path.join(bins[0], "murvConverter")
    try:
        for side, steps, kind in ((a.callgrind_side, a.callgrind_steps, "callgrind"), (a.side, a.steps, "rates")):
            if kind == "rates" and a.no_rates or kind == "callgrind" and a.no_callgrind:
                continue
            if kind == "callgrind" and shutil.which("valgrind") is None:
                print("callgrind: valgrind not installed, skipped")
                continue
            os.makedirs(a.work, exist_ok=True)
            flat, nx, ny = make_grid(a.work, side, False, converter)
            beach = make_grid(a.work, side, True, converter)[0] if any(p.startswith("tide") for p in a.patterns) \
                else None
            cells = nx * ny
            if kind == "rates":
                print("processor time per step over the all-wet step's (median of %d rounds), %d cells, %d steps"
                      % (a.rounds, cells, steps))
            else:
                print("callgrind, instructions of runTimeLoop per step over the all-wet step's, %d cells, %d steps"
                      % (cells, steps))
            for model in models:
                for scheme in a.schemes:
                    figures, shares = {}, {}
                    for pattern in ["wet"] + a.patterns:
                        folder = beach if pattern.startswith("tide") else flat
                        shares[pattern] = prepare(folder, pattern, model, scheme, nx, ny, steps)
                        if kind == "rates":
                            times = [[] for _ in bins]
                            for _ in range(a.rounds):
                                for i, b in enumerate(bins):
                                    run = lb.loop_clock(b, folder)
                                    if run is not None:
                                        times[i].append(run[0])
                            figures[pattern] = [statistics.median(t) if t else None for t in times]
                        else:
                            figures[pattern] = [lb.callgrind_instructions(b, folder, a.work) for b in bins]
                    if any(f is None for fs in figures.values() for f in fs):
                        print("  %-6s %-9s refused" % (model, scheme))
                        continue
                    print("  %-6s %-9s all wet: %s" % (model, scheme, "  |  ".join(
                        ("%.1f instructions per cell-step" % (w / (cells * steps)) if kind == "callgrind" else
                         "%.3f ms per step" % (w / steps * 1e3)) for w in figures["wet"])))
                    for pattern in a.patterns:
                        ratios = "  |  ".join("%.3f" % (f / w) for f, w in zip(figures[pattern], figures["wet"]))
                        print("      %-10s wet %5.1f %%   %s" % (pattern, 100.0 * shares[pattern], ratios), flush=True)
            shutil.rmtree(flat, ignore_errors=True)
            if beach:
                shutil.rmtree(beach, ignore_errors=True)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
