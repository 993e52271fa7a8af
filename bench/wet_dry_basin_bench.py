#!/usr/bin/env python3
"""The water a dam break in a closed basin gains or loses under each div_corr, per model and scheme.

usage: wet_dry_basin_bench.py --bin BUILD/bin [--models M ...] [--schemes S ...]
                              [--corrections C ...] [--keep FOLDER]

A closed basin 25 m x 4 m of 0.5 m squares, its bed falling 2 % eastward with a 0.3 m Gaussian
bump at its middle, 0.95 m of water west of x = 5 m released onto the dry bed (19 m3), Manning
0.02, 40 s, `h_min` 1e-5, `cfl_max` 0.9 (SP with a cell porosity of 0.6; the others open). It
prints the change of the water stored between the first and the last map (depths written with
15 decimals) and the number of steps. Work folders go to /dev/shm (or --keep).
"""
import argparse
import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from study_files import convert_and_run, write, write_open_porosity_maps  # noqa: E402

NX, NY, DX = 50, 8, 0.5


def bed(x, y):
    return -0.02 * x + 0.3 * math.exp(-((x - 12.5) ** 2 + (y - 2.0) ** 2) / 2.0)


def build(folder, model, scheme, div_corr):
    lines = ["MESH2D\n"]
    for j in range(NY + 1):
        for i in range(NX + 1):
            lines.append("ND %d %.17g %.17g %.17g\n" % (j * (NX + 1) + i + 1, i * DX, j * DX, bed(i * DX, j * DX)))
    e = 1
    for j in range(NY):
        for i in range(NX):
            n = j * (NX + 1) + i + 1
            lines.append("E4Q %d %d %d %d %d 1\n" % (e, n, n + 1, n + NX + 2, n + NX + 1))
            e += 1
    prim = os.path.join(folder, "primary_files")
    write(os.path.join(prim, "mesh.2dm"), "".join(lines))
    write(os.path.join(prim, "input.conv"), "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n")
    inp = os.path.join(folder, "input")
    rows = ["Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n"]
    for j in range(NY):
        for i in range(NX):
            rows.append("0.95 0 0\n" if (i + 0.5) * DX < 5.0 else "0 0 0\n")
    write(os.path.join(inp, "initial_conditions_map.txt"), "".join(rows))
    write(os.path.join(inp, "friction_manning_map.txt"), "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.02 0.02 0\n")
    write(os.path.join(inp, "hydro_boundary_time_series.txt"),
          "Boundary conditions\n\n1\ncodes\n-1\ntypes\nq\n\ntime wall\n0 0\n")
    write_open_porosity_maps(inp)
    if model == "sp":
        write(os.path.join(inp, "SP_cell_porosity_map.txt"), "Unif 1\n==== Default Param\nPhiW\n0.6\n")
    write(os.path.join(inp, "input.solv"),
          "model_hyperb %s\nnum_scheme %s\nt_max 40\ndt_max 1\ndt_map 40\ndt_time_series 40\ncfl_max 0.9\n"
          "h_min 0.00001\ndiv_corr %s\nmodel_friction manning\nstore_flag default\noutput_format txt\n"
          "n_decimal 15\n" % (model, scheme, div_corr))


def stored(folder, porosity):
    """Water stored in the first and the last map (m3)."""
    maps = sorted(n for n in os.listdir(os.path.join(folder, "output"))
                  if n.startswith("ResultHydro_p") and n.endswith(".txt"))
    volumes = []
    for name in (maps[0], maps[-1]):
        with open(os.path.join(folder, "output", name)) as f:
            header = f.readline().split()
            ih = header.index("water_depth")
            volumes.append(sum(float(line.split()[ih]) for line in f if len(line.split()) > ih) * DX * DX * porosity)
    return volumes


def steps(log):
    """The steps of the run, from its last progress line ("... step N, ...")."""
    count = -1
    for line in log.splitlines():
        if "----> t =" in line and ", step " in line:
            count = int(line.split(", step ")[1].split(",")[0])
    return count


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--models", nargs="*", default=["swes", "liswes", "sp", "dip", "ddp"])
    ap.add_argument("--schemes", nargs="*", default=["godunov", "muscl_evr"])
    ap.add_argument("--corrections", nargs="*", default=["none", "limit_flux", "limit_timestep"])
    ap.add_argument("--keep", default=None)
    a = ap.parse_args()
    binary = os.path.abspath(a.bin)
    base = a.keep or tempfile.mkdtemp(prefix="basin_", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    print("change of the water stored over 40 s (m3), of 19 m3; steps in brackets")
    print("%-7s %-9s" % ("model", "scheme") + "".join("  %-24s" % c for c in a.corrections))
    for model in a.models:
        for scheme in a.schemes:
            if model == "ddp" and scheme != "godunov":
                continue
            cells = []
            for corr in a.corrections:
                folder = os.path.join(base, "%s_%s_%s" % (model, scheme, corr))
                shutil.rmtree(folder, ignore_errors=True)
                build(folder, model, scheme, corr)
                code, log, _ = convert_and_run(binary, folder)
                if code != 0:
                    cells.append("failed")
                    continue
                start, end = stored(folder, 0.6 if model == "sp" else 1.0)
                cells.append("%+.2e (%d)" % (end - start, steps(log)))
            print("%-7s %-9s" % (model, scheme) + "".join("  %-24s" % c for c in cells), flush=True)
    if a.keep is None:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
