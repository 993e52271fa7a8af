#!/usr/bin/env python3
"""Porosity models against a building-resolving reference on a generated town (gen_town.py).

usage: town_bench.py [--bin build/bin] [--work DIR] [--models M ...]
                     [--phi-min 0.01 0.02 0.05 0.1] [--scheme muscl_evr] [--keep]

Generates the town, converts both meshes, runs the shallow-water model on the mesh that resolves
the buildings (the reference), maps the porosities of the coarse mesh with murvPorosityMapper
for each porosity model (by default every model of murvSolver -h that the mapper writes maps
for; a model without the scheme asked for runs with godunov) and runs that model once per
phi_min (a model with porosity laws over the levels, DDP, which has no phi_min, once), each with
murvPostProcess for the maxima. Per run it prints the solver's
processor time, the largest speed in output/ResultHydro_Max.txt (the last 10 m before the
outlet left out) with that cell's largest Froude number and depth and its porosity, the solver's
warning count, how many cells its warning on nearly closed cells names, and the largest and mean
error of the gauges' peak depths against the reference; then, per model, how far its runs move
each gauge's peak. Runs go one after another (about 5 minutes of processor time); work folders
go to /tmp unless --work is given, and are removed unless --keep.
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_town  # noqa: E402
from solver_models import solver_models  # noqa: E402

# The cells within this distance of the outflow side are left out of the largest speed: the
# drawdown to critical depth at the outlet is a boundary's, not the town's.
OUTLET_REACH = 10.0

SOLV = """model_hyperb {model}
num_scheme {scheme}
model_friction manning
div_corr limit_flux
t_0 0
t_max 1800
dt_max 1
dt_map 30
dt_time_series 2
cfl_max 0.9
h_min 0.0001
store_flag all
output_format bin
force_boundary_phi_gamma 1
"""
POSTPROC = "compute_max 1\ninput_format bin\n"


def cpu_seconds():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run(program, folder, binary):
    """The program's processor time (user and system): on a shared machine, wall time says more
    of the other processes than of the run."""
    start = cpu_seconds()
    p = subprocess.run([os.path.join(binary, program), folder], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       text=True)
    if p.returncode != 0:
        sys.exit("%s failed on %s:\n%s" % (program, folder, p.stderr[-2000:]))
    return cpu_seconds() - start


def table(path):
    with open(path) as f:
        names = [n.strip() for n in f.readline().rstrip("\n").split("\t")]
        rows = [[float(v) for v in line.split("\t") if v.strip()] for line in f]
    return names, rows


def probe_peaks(folder):
    with open(os.path.join(folder, "output", "ProbesTimeSeries.txt")) as f:
        lines = f.read().splitlines()
    k = next(i for i, line in enumerate(lines) if line.startswith("time\t"))
    names = lines[k].rstrip("\t").split("\t")
    rows = [[float(v) for v in line.split("\t") if v] for line in lines[k + 1:]]
    return {n[:-2]: max(r[c] for r in rows) for c, n in enumerate(names) if n.endswith("_h")}


def cell_porosity(folder):
    """Porosity of every cell, from the cell map the mapper wrote (a porosity law over the levels:
    at its lowest level), and whether the map holds such laws."""
    [name] = [n for n in os.listdir(os.path.join(folder, "input")) if n.endswith("_cell_porosity_map.txt")]
    with open(os.path.join(folder, "input", name)) as f:
        lines = f.read().splitlines()
    laws = lines[2].split() == ["Type", "Parameters"]
    return [float(line.split()[3 if laws else 0]) for line in lines[5:] if line.strip()], laws


def warnings(folder):
    """The solver's warning count and the count of nearly closed cells its warning names."""
    count, fast = -1, 0
    with open(os.path.join(folder, "log", "console_Solver.log")) as f:
        for line in f:
            if "Solver ran with" in line:
                count = int(line.split("with")[1].split()[0])
            if "cell(s) of porosity 0.1 or less" in line:
                fast = int(line.split()[1])
    return count, fast


def fastest(folder):
    names, rows = table(os.path.join(folder, "output", "ResultHydro_Max.txt"))
    v, fr, h = names.index("velocity_norm"), names.index("froude"), names.index("water_depth")
    town = [i for i in range(len(rows)) if rows[i][0] < gen_town.X0 + gen_town.LENGTH - OUTLET_REACH]
    c = max(town, key=lambda i: rows[i][v])
    return c, rows[c][v], rows[c][fr], rows[c][h]


def study(folder, model, scheme, binary, phi_min=None):
    solv = SOLV.format(model=model, scheme=scheme)
    if phi_min is not None:
        solv += "phi_min %g\n" % phi_min
    with open(os.path.join(folder, "input", "input.solv"), "w") as f:
        f.write(solv)
    with open(os.path.join(folder, "input", "input.postproc"), "w") as f:
        f.write(POSTPROC)
    seconds = run("murvSolver", folder, binary)
    run("murvPostProcess", folder, binary)
    return seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    ap.add_argument("--work", default=None)
    ap.add_argument("--models", nargs="+", default=None, help="default: the models with porosity maps")
    ap.add_argument("--phi-min", nargs="+", type=float, default=[0.01, 0.02, 0.05, 0.1])
    ap.add_argument("--scheme", default="muscl_evr")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    binary = os.path.abspath(a.bin)
    models = a.models or solver_models(binary, "porosity_maps")
    with_scheme = solver_models(binary, a.scheme)
    work = a.work or tempfile.mkdtemp(prefix="murv_town.")
    try:
        subprocess.run([sys.executable, os.path.join(HERE, "gen_town.py"), work], check=True)
        porous, reference = os.path.join(work, "porous"), os.path.join(work, "reference")
        for folder in (porous, reference):
            run("murvConverter", folder, binary)

        seconds = study(reference, "swes", a.scheme, binary)
        ref_peaks = probe_peaks(reference)
        _, speed, froude, depth = fastest(reference)
        print("reference swes %s: %.1f s, largest speed %.2f m/s (Froude %.1f, depth %.3f m), gauge peaks %s" %
              (a.scheme, seconds, speed, froude, depth, " ".join("%s %.3f" % kv for kv in sorted(ref_peaks.items()))))
        print("%-5s %-8s %8s %35s %9s %6s %22s" % ("model", "phi_min", "cpu (s)", "largest speed (Fr, depth, phi)",
                                                   "warnings", "named", "gauge error max / mean"))
        runs = {}
        for model in models:
            mapped = os.path.join(work, model)
            shutil.copytree(porous, mapped)
            with open(os.path.join(mapped, "primary_files", "input.pmap"), "w") as f:
                f.write("model %s\ninput footprint\n" % model)
            run("murvPorosityMapper", mapped, binary)
            phi, laws = cell_porosity(mapped)
            scheme = a.scheme if model in with_scheme else "godunov"
            for phi_min in ([None] if laws else a.phi_min):
                seconds = study(mapped, model, scheme, binary, phi_min)
                cell, speed, froude, depth = fastest(mapped)
                peaks = probe_peaks(mapped)
                errors = [peaks[g] - ref_peaks[g] for g in ref_peaks]
                runs[(model, phi_min)] = peaks
                count, fast = warnings(mapped)
                print("%-5s %-8s %8.1f %9.2f m/s (%5.1f, %.3f, %.3f) %9d %6d %+10.3f / %+.3f m" %
                      (model, "-" if phi_min is None else "%g" % phi_min, seconds, speed, froude, depth, phi[cell],
                       count, fast, max(errors, key=abs), sum(errors) / len(errors)))
        # how far phi_min moves each gauge's peak: the largest change between two runs of a model
        for model in models:
            keys = [k for k in runs if k[0] == model]
            if len(keys) > 1:
                moves = ["%s %.3f" % (g, max(runs[k][g] for k in keys) - min(runs[k][g] for k in keys))
                         for g in sorted(ref_peaks)]
                print("%s: largest change of each gauge peak over its runs (m): %s" % (model, " ".join(moves)))
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("work folder kept:", work)


if __name__ == "__main__":
    main()
