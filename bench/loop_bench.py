#!/usr/bin/env python3
"""The time loop of murvSolver, build against build: rates measured interleaved, and instructions.

usage: loop_bench.py --bin BUILD/bin [--bin OTHER/bin ...] [--cells N] [--steps S] [--rounds R]
                     [--models M ...] [--schemes godunov muscl_evr] [--callgrind-cells N]
                     [--callgrind-steps S] [--no-rates] [--no-callgrind] [--ddp-porosity-one]
                     [--manning N] [--moving Q R]

The case is memory_bench.py's: a wet radial dam break (2 m inside a circle of a quarter of the
width, 0.5 m outside) on a grid of unit squares, 409,600 cells by default, walls all round, no
friction (with --manning N, Manning's law of a uniform n = N in every cell; in 20 steps the
break moves little, and most cells stay at rest; with --moving Q R every cell also starts with the
unit discharges Q and R, so that the whole flood moves: a flood all wet and moving, with friction),
storage off, fixed step 0.002 s, each model with its maps (sp 0.8; dip
0.8 / 0.7; ddp tables of 5 levels with porosities below 1, or with --ddp-porosity-one porosity 1 everywhere, so
that ddp runs the shallow-water case beside swes).
- Rates: for every model and scheme, the builds run one after the other, R rounds, so that a
  load on the machine falls on all of them alike; each prints the best and the median of its
  cell updates per second (cells x steps over the solver's "Total clock time" of the time loop,
  a process clock), and every build after the first its ratio to the first (of the medians and
  of the bests); then the peak resident memory of each build's run in bytes per cell (the
  whole process: mesh reading and set-up included, as memory_bench.py measures it) and its
  ratio to the first. With --cells 1000000 against the programs a change started from, this is
  the figure of a change's "faster and no heavier".
- Instructions: valgrind's callgrind counts the instructions of runTimeLoop (the time loop
  alone, mesh reading and set-up left out) on a smaller grid; the count does not depend on the
  machine's load. Per model and scheme: instructions per cell-step of each build and the ratio.
The models are those the first build's help lists; a model refusing a scheme (ddp with
muscl_evr) is skipped. Work folders go to /dev/shm.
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


def set_scheme(folder, scheme):
    path = os.path.join(folder, "input", "input.solv")
    with open(path) as f:
        text = f.read().replace("num_scheme godunov", "num_scheme " + scheme)
    mb.write(path, text)


def prepare(folder, model, scheme, nx, ny, steps, ddp_porosity_one, manning=None, moving=None):
    if moving is not None:
        ic = os.path.join(folder, "input", "initial_conditions_map.txt")
        if os.path.exists(ic):
            os.remove(ic)
        mb.write_solver_inputs(folder, model, nx, ny, steps, ddp_porosity_one)
        with open(ic) as f:
            text = f.read().replace("\t0\t0\n", "\t%.17g\t%.17g\n" % tuple(moving))
        mb.write(ic, text)
    mb.write_solver_inputs(folder, model, nx, ny, steps, ddp_porosity_one)
    set_scheme(folder, scheme)
    if manning is not None:
        path = os.path.join(folder, "input", "input.solv")
        with open(path) as f:
            text = f.read().replace("model_friction none", "model_friction manning")
        mb.write(path, text)
        mb.write(os.path.join(folder, "input", "friction_manning_map.txt"),
                 "Unif 1\n\nn_1 n_2 alpha\n%g %g 0\n" % (manning, manning))


def loop_clock(bin_dir, folder):
    """The solver's process clock of the time loop and the run's peak resident memory (kB), None
    when the run is refused."""
    proc = subprocess.Popen([os.path.join(bin_dir, "murvSolver"), folder], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        return None
    for line in err.splitlines():
        if "Total clock time" in line:
            return float(line.split("=")[1].split()[0]), usage.ru_maxrss
    return None


def callgrind_instructions(bin_dir, folder, work):
    out = os.path.join(work, "callgrind.out")
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                        "--toggle-collect=*runTimeLoop*", os.path.join(bin_dir, "murvSolver"), folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        return None
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return None


def study(work, n):
    folder = os.path.join(work, "n%d" % n)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    nx, ny = mb.make_study(folder, n)
    return folder, nx, ny


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", action="append", required=True)
    ap.add_argument("--work", default="/dev/shm/murv_loop_bench_%d" % os.getpid())
    ap.add_argument("--cells", type=int, default=409600)
    ap.add_argument("--steps", type=int, default=50)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--models", nargs="+")
    ap.add_argument("--schemes", nargs="+", default=["godunov", "muscl_evr"])
    ap.add_argument("--callgrind-cells", type=int, default=10000)
    ap.add_argument("--callgrind-steps", type=int, default=20)
    ap.add_argument("--no-rates", action="store_true")
    ap.add_argument("--no-callgrind", action="store_true")
    ap.add_argument("--ddp-porosity-one", action="store_true",
                    help="ddp with porosity 1 in every cell and edge (uniform laws)")
    ap.add_argument("--manning", type=float, help="Manning's friction, this n in every cell")
    ap.add_argument("--moving", type=float, nargs=2, metavar=("Q", "R"),
                    help="every cell starts with these unit discharges (m2/s)")
    a = ap.parse_args()
    bins = [os.path.abspath(b) for b in a.bin]
    models = a.models or solver_models(bins[0])
    for b in bins:
        print("build %d: %s" % (bins.index(b), b))
    try:
        for cells_wanted, steps, kind in ((a.cells, a.steps, "rates"),
                                          (a.callgrind_cells, a.callgrind_steps, "callgrind")):
            if kind == "rates" and a.no_rates or kind == "callgrind" and a.no_callgrind:
                continue
            if kind == "callgrind" and shutil.which("valgrind") is None:
                print("callgrind: valgrind not installed, skipped")
                continue
            os.makedirs(a.work, exist_ok=True)
            folder, nx, ny = study(a.work, cells_wanted)
            cells = nx * ny
            subprocess.run([os.path.join(bins[0], "murvConverter"), folder], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if kind == "rates":
                print("rates, Mcell-steps/s (best / median of %d rounds, ratios to build 0), %d cells, %d steps;"
                      " peak resident memory, bytes per cell" % (a.rounds, cells, steps))
            else:
                print("callgrind, instructions of runTimeLoop per cell-step, %d cells, %d steps" %
                      (cells, steps))
            # per scheme, each model's figure per build, for the rate of ddp to swes's
            figures = {}
            for model in models:
                for scheme in a.schemes:
                    prepare(folder, model, scheme, nx, ny, steps, a.ddp_porosity_one, a.manning, a.moving)
                    if kind == "rates":
                        rates = [[] for _ in bins]
                        peaks = [[] for _ in bins]
                        for _ in range(a.rounds):
                            for i, b in enumerate(bins):
                                run = loop_clock(b, folder)
                                if run is not None:
                                    rates[i].append(cells * steps / run[0] / 1e6)
                                    peaks[i].append(run[1])
                        if not all(rates):
                            print("  %-6s %-9s refused" % (model, scheme))
                            continue
                        med = [statistics.median(r) for r in rates]
                        best = [max(r) for r in rates]
                        figures[(model, scheme)] = [(b_, m) for b_, m in zip(best, med)]
                        cols = ["%7.2f / %7.2f" % (b_, m) for b_, m in zip(best, med)]
                        ratios = ["x%.3f / x%.3f" % (b_ / best[0], m / med[0]) for b_, m in zip(best[1:], med[1:])]
                        # the peak of a run does not depend on the load: the smallest of the rounds
                        per_cell = [min(p) * 1024.0 / cells for p in peaks]
                        mem = "   ".join("%5.0f" % b_ for b_ in per_cell)
                        mem_ratios = " ".join("x%.3f" % (b_ / per_cell[0]) for b_ in per_cell[1:])
                        print("  %-6s %-9s %s  %s   peak B/cell %s  %s" %
                              (model, scheme, "   ".join(cols), " ".join(ratios), mem, mem_ratios), flush=True)
                    else:
                        counts = [callgrind_instructions(b, folder, a.work) for b in bins]
                        if any(c is None for c in counts):
                            print("  %-6s %-9s refused" % (model, scheme))
                            continue
                        per = [c / (cells * steps) for c in counts]
                        figures[(model, scheme)] = [(p, p) for p in per]
                        ratios = ["x%.3f" % (p / per[0]) for p in per[1:]]
                        print("  %-6s %-9s %s  %s" % (model, scheme, "   ".join("%9.1f" % p for p in per),
                                                      " ".join(ratios)), flush=True)
            # ddp beside swes (with --ddp-porosity-one the same shallow-water case): its rate over
            # swes's, best and median, or swes's instructions over its own
            for scheme in a.schemes:
                ddp, swes = figures.get(("ddp", scheme)), figures.get(("swes", scheme))
                if ddp and swes:
                    cols = ["%7.3f / %7.3f" % (d[0] / s_[0], d[1] / s_[1]) if kind == "rates"
                            else "%9.3f" % (s_[0] / d[0]) for d, s_ in zip(ddp, swes)]
                    print("  ddp/swes %-7s %s" % (scheme, "   ".join(cols)), flush=True)
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
