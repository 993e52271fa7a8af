#!/usr/bin/env python3
"""What div_corr limit_flux costs on a wet/dry study: its share of the run time.

usage: limit_flux_bench.py [--bin build/bin] [--before OTHER/bin] [--duration 600] [--scheme muscl_evr]
                           [--model swes] [--work DIR] [--keep]

The study is the building-resolving town of gen_town.py (about 30,000 triangles, the buildings
cut out of the mesh, a dry start): a hydrograph enters from the west, rising from 0 to
150 m3/s over the first third of `--duration` seconds and falling back to 0 at its end (a
hydrograph of 3,000 s played five times faster by default, so that the bench runs in a minute
or two), the water leaves at critical depth in the east, Manning 0.025. The shallow-water model
(`--model`) runs it with `--scheme` and div_corr limit_flux with the programs of `--bin`, and,
given `--before`, with those of another build; then with div_corr none. Per run it prints the
solver's "Total clock time" and its "Div. corr." line (the share of limit_flux), and whether the
result files of the two builds are the same, byte for byte. Work folders go to /tmp unless
--work is given, and are removed unless --keep.
"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_town  # noqa: E402

SOLV = """model_hyperb {model}
num_scheme {scheme}
model_friction manning
div_corr {div_corr}
t_0 0
t_max {duration:g}
dt_max 1
dt_map {dt_map:g}
dt_time_series 2
cfl_max 0.9
h_min 0.0001
store_flag all
output_format bin
"""
PEAK = 150.0  # m3/s


def hydrograph(folder, duration):
    """The boundary series of gen_town.py with the hydrograph scaled to `duration`."""
    path = os.path.join(folder, "input", "hydro_boundary_time_series.txt")
    with open(path) as f:
        lines = f.read().splitlines(True)
    head = lines[:next(i for i, line in enumerate(lines) if line.startswith("time ")) + 1]
    points = [(0.0, 0.0), (duration / 3.0, PEAK), (duration, 0.0), (1e6, 0.0)]
    with open(path, "w") as f:
        f.write("".join(head) + "".join("%g 0 1 %.10g\n" % (t, q / gen_town.WIDTH) for t, q in points))


def timing(folder):
    """Total clock time and the Div. corr. time of the solver's timer table (processor time)."""
    total = corr = None
    with open(os.path.join(folder, "log", "console_Solver.log")) as f:
        for line in f:
            if "Total clock time" in line:
                total = float(line.split("=")[1].split()[0])
            if "Div. corr." in line:
                corr = float(line.split("=")[1].split()[0])
    return total, corr


def run(binary, template, folder, model, scheme, div_corr, duration):
    shutil.copytree(template, folder)
    with open(os.path.join(folder, "input", "input.solv"), "w") as f:
        f.write(SOLV.format(model=model, scheme=scheme, div_corr=div_corr, duration=duration, dt_map=duration / 10))
    p = subprocess.run([os.path.join(binary, "murvSolver"), folder], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       text=True)
    if p.returncode != 0:
        sys.exit("murvSolver failed on %s:\n%s" % (folder, p.stderr[-2000:]))
    return timing(folder)


def same_outputs(a, b):
    names = sorted(os.listdir(os.path.join(a, "output")))
    differ = [n for n in names
              if not filecmp.cmp(os.path.join(a, "output", n), os.path.join(b, "output", n), shallow=False)]
    return "same, byte for byte (%s)" % ", ".join(names) if not differ else "differ: " + ", ".join(differ)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    ap.add_argument("--before", default=None, help="bin folder of another build, run first")
    ap.add_argument("--duration", type=float, default=600.0)
    ap.add_argument("--scheme", default="muscl_evr")
    ap.add_argument("--model", default="swes")
    ap.add_argument("--work", default=None)
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="murv_limit_flux.")
    try:
        subprocess.run([sys.executable, os.path.join(HERE, "gen_town.py"), work], check=True)
        template = os.path.join(work, "reference")
        hydrograph(template, a.duration)
        subprocess.run([os.path.join(os.path.abspath(a.bin), "murvConverter"), template], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        runs = []
        if a.before:
            runs.append(("before", os.path.abspath(a.before), "limit_flux"))
        runs += [("after", os.path.abspath(a.bin), "limit_flux"), ("after", os.path.abspath(a.bin), "none")]
        print("%s, %s, %g s of a %g m3/s hydrograph, %s" % (a.model, a.scheme, a.duration, PEAK, template))
        print("%-7s %-11s %10s %10s %7s" % ("build", "div_corr", "total (s)", "corr. (s)", "share"))
        shares = {}
        for label, binary, div_corr in runs:
            folder = os.path.join(work, "%s_%s" % (label, div_corr))
            total, corr = run(binary, template, folder, a.model, a.scheme, div_corr, a.duration)
            shares[(label, div_corr)] = (total, corr)
            print("%-7s %-11s %10.2f %10.2f %6.1f %%" % (label, div_corr, total, corr, 100.0 * corr / total))
        if a.before:
            (t0, c0), (t1, c1) = shares[("before", "limit_flux")], shares[("after", "limit_flux")]
            print("limit_flux: share %.1f %% -> %.1f %%, its time %.2f s -> %.2f s, run %.2f s -> %.2f s" %
                  (100.0 * c0 / t0, 100.0 * c1 / t1, c0, c1, t0, t1))
            print("results of the two builds:", same_outputs(os.path.join(work, "before_limit_flux"),
                                                             os.path.join(work, "after_limit_flux")))
        print("limit_flux run against none: %.2fx the time" %
              (shares[("after", "limit_flux")][0] / shares[("after", "none")][0]))
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("work folder kept:", work)


if __name__ == "__main__":
    main()
