#!/usr/bin/env python3
"""What a mostly dry mesh costs: the time loop on a grid of squares all wet and 1 % wet, build
against build.

usage: dry_bench.py --bin BUILD/bin [--bin OTHER/bin ...] [--side N] [--steps S] [--rounds R]
                    [--models M ...] [--schemes godunov muscl_evr] [--callgrind-side N]
                    [--callgrind-steps S] [--no-rates] [--no-callgrind]

Two cases on a grid of N x N unit squares (300 x 300 by default), walls all round, no friction,
storage off, the same fixed step of 0.002 s (dt_max) and the same number of steps: "wet", the
radial dam break of memory_bench.py (2 m inside a circle, 0.5 m outside, every cell wet), and
"dry", a column of 2 m on a circle of 1 % of the grid's area in its middle, every other cell
dry. Per model and scheme it prints the processor time per step of the time loop (the solver's
"Total clock time", best and median of R rounds, the builds interleaved) of each case and their
ratio dry / wet; and callgrind's instructions of runTimeLoop per cell-step of each case on a
smaller grid (the count does not depend on the machine's load). Work folders go to /dev/shm.
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import loop_bench as lb  # noqa: E402
import memory_bench as mb  # noqa: E402
from solver_models import solver_models  # noqa: E402


def dry_initial_conditions(folder, nx, ny, share=0.01):
    radius2 = share * nx * ny / math.pi
    cx, cy = 0.5 * nx, 0.5 * ny
    lines = ["Unif\t0\n==== Default Param\nh\tq\tr\n0\t0\t0\n==== Distrib\n"]
    for j in range(ny):
        dy2 = (j + 0.5 - cy) ** 2
        lines.append("".join("2\t0\t0\n" if (i + 0.5 - cx) ** 2 + dy2 < radius2 else "0\t0\t0\n"
                             for i in range(nx)))
    mb.write(os.path.join(folder, "input", "initial_conditions_map.txt"), "".join(lines))


def prepare(folder, case, model, scheme, nx, ny, steps):
    ic = os.path.join(folder, "input", "initial_conditions_map.txt")
    if os.path.exists(ic):
        os.remove(ic)
    if case == "dry":
        dry_initial_conditions(folder, nx, ny)
    lb.prepare(folder, model, scheme, nx, ny, steps, False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", action="append", required=True)
    ap.add_argument("--work", default="/dev/shm/murv_dry_bench_%d" % os.getpid())
    ap.add_argument("--side", type=int, default=300)
    ap.add_argument("--steps", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--models", nargs="+")
    ap.add_argument("--schemes", nargs="+", default=["godunov", "muscl_evr"])
    ap.add_argument("--callgrind-side", type=int, default=100)
    ap.add_argument("--callgrind-steps", type=int, default=20)
    ap.add_argument("--no-rates", action="store_true")
    ap.add_argument("--no-callgrind", action="store_true")
    a = ap.parse_args()
    bins = [os.path.abspath(b) for b in a.bin]
    models = a.models or solver_models(bins[0])
    for i, b in enumerate(bins):
        print("build %d: %s" % (i, b))
    try:
        for side, steps, kind in ((a.side, a.steps, "rates"), (a.callgrind_side, a.callgrind_steps, "callgrind")):
            if kind == "rates" and a.no_rates or kind == "callgrind" and a.no_callgrind:
                continue
            if kind == "callgrind" and shutil.which("valgrind") is None:
                print("callgrind: valgrind not installed, skipped")
                continue
            os.makedirs(a.work, exist_ok=True)
            folder, nx, ny = lb.study(a.work, side * side)
            cells = nx * ny
            subprocess.run([os.path.join(bins[0], "murvConverter"), folder], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if kind == "rates":
                print("processor time per step of the time loop, ms (best / median of %d rounds), %d cells, %d steps"
                      % (a.rounds, cells, steps))
            else:
                print("callgrind, instructions of runTimeLoop per cell-step, %d cells, %d steps" % (cells, steps))
            for model in models:
                for scheme in a.schemes:
                    figures = {}
                    for case in ("wet", "dry"):
                        prepare(folder, case, model, scheme, nx, ny, steps)
                        if kind == "rates":
                            times = [[] for _ in bins]
                            for _ in range(a.rounds):
                                for i, b in enumerate(bins):
                                    run = lb.loop_clock(b, folder)
                                    if run is not None:
                                        times[i].append(run[0] / steps * 1e3)
                            figures[case] = [(min(t), statistics.median(t)) if t else None for t in times]
                        else:
                            counts = [lb.callgrind_instructions(b, folder, a.work) for b in bins]
                            figures[case] = [(c / (cells * steps),) * 2 if c is not None else None for c in counts]
                    if any(f is None for case in figures.values() for f in case):
                        print("  %-6s %-9s refused" % (model, scheme))
                        continue
                    cols = []
                    for i in range(len(bins)):
                        w, d = figures["wet"][i], figures["dry"][i]
                        if kind == "rates":
                            cols.append("wet %7.3f / %7.3f  dry %7.3f / %7.3f  dry/wet %.3f" %
                                        (w[0], w[1], d[0], d[1], d[1] / w[1]))
                        else:
                            cols.append("wet %7.1f  dry %7.1f  dry/wet %.3f" % (w[0], d[0], d[0] / w[0]))
                    print("  %-6s %-9s %s" % (model, scheme, "   |   ".join(cols)), flush=True)
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
