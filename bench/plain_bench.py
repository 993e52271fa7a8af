#!/usr/bin/env python3
"""A breach over a flat dry plain, build against build: the first hour of a flood that wets a few
per cent of its mesh.

usage: plain_bench.py --bin BUILD/bin [--bin OTHER/bin ...] [--cell C] [--hours H] [--rounds R]
                      [--models M ...]

A flat plain of 2000 m x 1000 m in squares of C m (5 m by default: 80,000 cells), walls all round
but for 20 m in the middle of its west side, through which a hydrograph enters that rises from 0
to 20 m3/s over the first hour (a unit discharge of 0 to 1 m2/s); Manning 0.05, h_min 1e-3,
first order, cfl_max 0.9, dt_max 10 s, storage off, H hours (1 by default). Per model (swes,
liswes, sp with porosity 0.8, dip 0.8 / 0.7, ddp of memory_bench.py's tables) it prints the
processor time of the time loop (the solver's "Total clock time", best and median of R rounds,
the builds interleaved), every build after the first with its ratio to the first. Work folders
go to /dev/shm.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import memory_bench as mb  # noqa: E402
from solver_models import solver_models  # noqa: E402


def make_plain(folder, cell):
    nx, ny = int(round(2000 / cell)), int(round(1000 / cell))
    subprocess.run([sys.executable, os.path.join(HERE, "gen_mesh.py"), str(nx * ny), "quad", folder,
                    "--length", "2000", "--width", "1000"], check=True, capture_output=True)
    # the breach: 20 m in the middle of the west side
    def node(i, j):
        return j * (nx + 1) + i + 1
    n = int(round(20 / cell))
    j0 = ny // 2 - n // 2
    with open(os.path.join(folder, "primary_files", "bc.txt"), "w") as f:
        f.write("%d\n" % n)
        for j in range(j0, j0 + n):
            f.write("%d %d -3\n" % (node(0, j), node(0, j + 1)))
    return nx * ny


def write_inputs(folder, model, hours):
    t_max = 3600.0 * hours
    mb.write_solver_inputs(folder, model, 10, 10, 1)
    inp = os.path.join(folder, "input")
    mb.write(os.path.join(inp, "input.solv"),
             "model_hyperb %s\nnum_scheme godunov\nmodel_friction manning\nt_0 0\nt_max %g\ndt_max 10\n"
             "cfl_max 0.9\nh_min 0.001\ndt_map 1e9\ndt_time_series 1e9\nstore_flag none\noutput_format txt\n"
             "log_write false\n" % (model, t_max))
    mb.write(os.path.join(inp, "initial_conditions_map.txt"), "Unif 1\n==== Default Param\nh q r\n0 0 0\n")
    mb.write(os.path.join(inp, "friction_manning_map.txt"), "Unif 1\n\nn_1 n_2 alpha\n0.05 0.05 0\n")
    # the unit discharge rises to 1 m2/s (20 m3/s over 20 m) in the first hour, then stays
    mb.write(os.path.join(inp, "hydro_boundary_time_series.txt"),
             "Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq q\n\ntime wall in\n0 0 0\n3600 0 1\n1e9 0 1\n")


def run(bin_dir, folder):
    """The loop's processor time (s), None when the run is refused."""
    p = subprocess.run([os.path.join(bin_dir, "murvSolver"), folder], capture_output=True, text=True)
    if p.returncode != 0:
        return None
    for line in p.stderr.splitlines():
        if "Total clock time" in line:
            return float(line.split("=")[1].split()[0])
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", action="append", required=True)
    ap.add_argument("--work", default="/dev/shm/murv_plain_bench_%d" % os.getpid())
    ap.add_argument("--cell", type=float, default=5.0)
    ap.add_argument("--hours", type=float, default=1.0)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--models", nargs="+")
    a = ap.parse_args()
    bins = [os.path.abspath(b) for b in a.bin]
    models = a.models or solver_models(bins[0])
    for i, b in enumerate(bins):
        print("build %d: %s" % (i, b))
    folder = os.path.join(a.work, "plain")
    try:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        cells = make_plain(folder, a.cell)
        subprocess.run([os.path.join(bins[0], "murvConverter"), folder], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("processor time of the time loop, s (best / median of %d rounds), %d cells, %g h" %
              (a.rounds, cells, a.hours))
        for model in models:
            write_inputs(folder, model, a.hours)
            times = [[] for _ in bins]
            for _ in range(a.rounds):
                for i, b in enumerate(bins):
                    r = run(b, folder)
                    if r is not None:
                        times[i].append(r)
            if not all(times):
                print("  %-6s refused" % model)
                continue
            cols = ["%8.3f / %8.3f" % (min(t), statistics.median(t)) for t in times]
            ratios = ["x%.3f / x%.3f" % (min(t) / min(times[0]), statistics.median(t) / statistics.median(times[0]))
                      for t in times[1:]]
            print("  %-6s %s  %s" % (model, "   ".join(cols), " ".join(ratios)), flush=True)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
