#!/usr/bin/env python3
"""Rain on the tilted V-catchment, the published rain-on-grid benchmark, against its kinematic wave.

usage: rain_catchment_bench.py --bin BUILD/bin [--cell C ...] [--models M ...] [--schemes S ...]
                               [--keep FOLDER] [--plane] [--h-min H]

Two planes 800 m wide and 1,000 m long fall 0.05 towards a channel 20 m wide that falls 0.02
along its 1,000 m (bed 0.05 max(|x| - 10, 0) + 0.02 y at the nodes), Manning 0.015 on the planes
and 0.15 in the channel; rain 3e-6 m/s for 90 min, then none to 180 min; dry start; walls all
round except the channel's end at y = 0 (`fr` 1); `limit_flux` with `n_it_div_max` 100, `h_min`
H (1e-5). The mesh is generated here as a 2dm of squares of C m (20 and 10 by default), whose nodes
the channel's banks fall on. Per model, scheme and cell size it prints the time the outlet
first reaches 90 % of rain x area (4.86 m3/s), the water the catchment holds when the rain
stops (90 min: the stored map, depth x area), the outlet discharge 30 minutes later (120 min),
and the mean outlet discharge over the last half hour of rain (the equilibrium), each beside the kinematic
wave's (2,835 s, 10,850 m3, 2.14 m3/s, 4.86 m3/s) with their ratio; then what the rain leaves:
the outlet discharge at 180 min, the water held then, and the last time the outflow exceeds
1e-6 m3/s. Work folders go to /dev/shm (or --keep).

With --plane, the single plane instead: 100 m x 4 m falling 1 %, Manning 0.03, 50 mm/h for
1,500 s, outflow at critical depth (`fr` 1), squares of C m (2, 1, 0.5 and 0.25 by default): the
outlet hydrograph's L1 error against the kinematic wave's (the integral of the difference over
that of the kinematic outflow, over the 1,500 s), the times the outflow first reaches 1 % and
95 % of rain x length (the kinematic wave's 42.6 s and 654 s) and the depth of the outlet cell at 1,500 s against the
kinematic sheet's 9.4 mm.
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from study_files import convert_and_run, write, write_open_porosity_maps  # noqa: E402

RAIN = 3e-6
KINEMATIC = {"t90": 2835.0, "held": 10850.0, "q120": 2.14, "equilibrium": 4.86}


def build(folder, cell, model, scheme, h_min=1e-5):
    half = 810.0
    nx, ny = int(round(2 * half / cell)), int(round(1000.0 / cell))
    xs = [-half + i * cell for i in range(nx + 1)]
    ys = [j * cell for j in range(ny + 1)]

    def node(i, j):
        return j * (nx + 1) + i + 1

    def bed(x, y):
        return 0.05 * max(abs(x) - 10.0, 0.0) + 0.02 * y

    lines = ["MESH2D\n"]
    manning = []
    e = 1
    for j in range(ny):
        for i in range(nx):
            lines.append("E4Q %d %d %d %d %d 1\n" % (e, node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)))
            e += 1
            xc = 0.5 * (xs[i] + xs[i + 1])
            n = 0.15 if abs(xc) < 10.0 else 0.015
            manning.append("%g %g 0\n" % (n, n))
    for j in range(ny + 1):
        for i in range(nx + 1):
            lines.append("ND %d %.6f %.6f %.9f\n" % (node(i, j), xs[i], ys[j], bed(xs[i], ys[j])))
    prim = os.path.join(folder, "primary_files")
    write(os.path.join(prim, "mesh.2dm"), "".join(lines))
    outlet = [i for i in range(nx) if abs(0.5 * (xs[i] + xs[i + 1])) < 10.0]
    write(os.path.join(prim, "bc.txt"),
          "%d\n" % len(outlet) + "".join("%d %d -2\n" % (node(i, 0), node(i + 1, 0)) for i in outlet))
    write(os.path.join(prim, "input.conv"),
          "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 0\nwrite_logs 0\na_min 1e-6\n")
    inp = os.path.join(folder, "input")
    write(os.path.join(inp, "input.solv"),
          "model_hyperb %s\nnum_scheme %s\nmodel_friction manning\nmodel_runoff full_rainfall\nt_0 0\n"
          "t_max 10800\ndt_max 5\ncfl_max 0.9\nh_min %g\ndiv_corr limit_flux\nn_it_div_max 100\n"
          "dt_map 5400\ndt_time_series 5\nstore_flag default\noutput_format txt\nlog_write false\n"
          % (model, scheme, h_min))
    write(os.path.join(inp, "initial_conditions_map.txt"), "Unif 1\n==== Default Param\nh q r\n0 0 0\n")
    write(os.path.join(inp, "friction_manning_map.txt"),
          "Unif 0\n==== Default Param\nn_1 n_2 alpha\n0.015 0.015 0\n==== Distrib\n" + "".join(manning))
    write(os.path.join(inp, "hydro_boundary_time_series.txt"),
          "Boundary conditions\n\n2\ncodes\n-1 -2\ntypes\nq fr\n\ntime wall out\n0 0 1\n1e9 0 1\n")
    write(os.path.join(inp, "precipitation_station_codes_map.txt"), "Unif 1\n\ncode\n1\n")
    write(os.path.join(inp, "precipitation_time_series.txt"),
          "Rain\ntime rate\n1\n\n\n0 %g\n5400 %g\n5400.001 0\n1e6 0\n" % (RAIN, RAIN))
    write_open_porosity_maps(inp)


PLANE = {"rain": 50e-3 / 3600.0, "n": 0.03, "S0": 0.01, "length": 100.0, "width": 4.0}


def build_plane(folder, cell, model, scheme, h_min=1e-5):
    nx, ny = int(round(PLANE["length"] / cell)), int(round(PLANE["width"] / cell))

    def node(i, j):
        return j * (nx + 1) + i + 1

    lines = ["MESH2D\n"]
    e = 1
    for j in range(ny):
        for i in range(nx):
            lines.append("E4Q %d %d %d %d %d 1\n" % (e, node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)))
            e += 1
    for j in range(ny + 1):
        for i in range(nx + 1):
            x = i * cell
            lines.append("ND %d %.6f %.6f %.9f\n" % (node(i, j), x, j * cell, PLANE["S0"] * (PLANE["length"] - x)))
    prim = os.path.join(folder, "primary_files")
    write(os.path.join(prim, "mesh.2dm"), "".join(lines))
    write(os.path.join(prim, "bc.txt"), "%d\n" % ny + "".join("%d %d -2\n" % (node(nx, j), node(nx, j + 1))
                                                             for j in range(ny)))
    write(os.path.join(prim, "input.conv"),
          "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 0\nwrite_logs 0\na_min 1e-6\n")
    inp = os.path.join(folder, "input")
    write(os.path.join(inp, "input.solv"),
          "model_hyperb %s\nnum_scheme %s\nmodel_friction manning\nmodel_runoff full_rainfall\nt_0 0\n"
          "t_max 1500\ndt_max 5\ncfl_max 0.9\nh_min %g\ndiv_corr limit_flux\n"
          "dt_map 1500\ndt_time_series 1e-6\nstore_flag default\noutput_format txt\nlog_write false\n"
          % (model, scheme, h_min))
    write(os.path.join(inp, "initial_conditions_map.txt"), "Unif 1\n==== Default Param\nh q r\n0 0 0\n")
    write(os.path.join(inp, "friction_manning_map.txt"), "Unif 1\n\nn_1 n_2 alpha\n0.03 0.03 0\n")
    write(os.path.join(inp, "hydro_boundary_time_series.txt"),
          "Boundary conditions\n\n2\ncodes\n-1 -2\ntypes\nq fr\n\ntime wall out\n0 0 1\n1e9 0 1\n")
    write(os.path.join(inp, "precipitation_station_codes_map.txt"), "Unif 1\n\ncode\n1\n")
    write(os.path.join(inp, "precipitation_time_series.txt"),
          "Rain\ntime rate\n1\n\n\n0 %.17g\n1e6 %.17g\n" % (PLANE["rain"], PLANE["rain"]))
    write_open_porosity_maps(inp)


def plane_figures(folder):
    """(L1 error, time to 95 %, outlet cell depth at the end, time to 1 %) of a plane run."""
    p = PLANE
    alpha = p["S0"] ** 0.5 / p["n"]

    def kinematic(t):
        return min(alpha * (p["rain"] * t) ** (5.0 / 3.0), p["rain"] * p["length"])

    series = outlet_series(folder)
    error = exact = 0.0
    t95 = t1pc = float("nan")
    for (t0, _), (t1, q) in zip(series, series[1:]):
        mid, dt = 0.5 * (t0 + t1), t1 - t0
        error += abs(q / p["width"] - kinematic(mid)) * dt
        exact += kinematic(mid) * dt
        if t95 != t95 and q / p["width"] >= 0.95 * p["rain"] * p["length"]:
            t95 = t1
        if t1pc != t1pc and q / p["width"] >= 0.01 * p["rain"] * p["length"]:
            t1pc = t1
    depth = float("nan")
    for n in os.listdir(os.path.join(folder, "output")):
        if n.startswith("ResultHydro_p0000d00h25m"):
            with open(os.path.join(folder, "output", n)) as f:
                header = f.readline().split()
                ix, ih = header.index("x"), header.index("water_depth")
                best = -1.0
                for line in f:
                    parts = line.split()
                    if float(parts[ix]) > best:
                        best, depth = float(parts[ix]), float(parts[ih])
    return error / exact, t95, depth, t1pc


def run_plane(a, binary, base):
    print("kinematic wave: 1 %% at 42.6 s, 95 %% at 654 s, outlet sheet 9.4 mm; h_min %g" % a.h_min)
    print("%-7s %-9s %5s  %7s  %9s  %9s  %12s  %7s" % ("model", "scheme", "cell", "L1", "1 % at", "95 % at",
                                                      "outlet depth", "run s"))
    for model, scheme, cell, folder, seconds in runs(a, binary, base, "plane_", build_plane):
        l1, t95, depth, t1pc = plane_figures(folder)
        print("%-7s %-9s %5g  %7.3f  %7.1f s  %7.0f s  %9.2f mm  %7.1f"
              % (model, scheme, cell, l1, t1pc, t95, depth * 1e3, seconds), flush=True)


def runs(a, binary, base, prefix, build_study):
    """Each model, scheme and cell size of the arguments: the study built, converted and run; yields
    (model, scheme, cell, folder, solver seconds) of the runs that end well, prints the others."""
    for model in a.models:
        for scheme in a.schemes:
            for cell in a.cell:
                folder = os.path.join(base, "%s%s_%s_%g" % (prefix, model, scheme, cell))
                shutil.rmtree(folder, ignore_errors=True)
                build_study(folder, cell, model, scheme, a.h_min)
                code, log, seconds = convert_and_run(binary, folder)
                if code != 0:
                    print("%-7s %-9s %5g  run failed: %s" % (model, scheme, cell, log[-1000:]))
                    continue
                yield model, scheme, cell, folder, seconds


def outlet_series(folder):
    """(time, outflow m3/s) of the outlet code, from the boundary-flux series."""
    out = []
    with open(os.path.join(folder, "output", "ResultBoundaryFluxes.txt")) as f:
        header = f.readline().split()
        col = header.index("-2") if "-2" in header else len(header) - 1
        for line in f:
            parts = line.split()
            if len(parts) > col:
                try:
                    out.append((float(parts[0]), -float(parts[col])))
                except ValueError:
                    pass
    return out


def held(folder, stamp_time):
    name = None
    for n in os.listdir(os.path.join(folder, "output")):
        if n.startswith("ResultHydro_p") and n.endswith(".txt"):
            stamp = n[len("ResultHydro_p"):-4]  # 0000d01h30m00s000
            try:
                seconds = (int(stamp[0:4]) * 86400 + int(stamp[5:7]) * 3600 + int(stamp[8:10]) * 60
                           + int(stamp[11:13]) + int(stamp[14:17]) / 1000.0)
            except ValueError:
                continue
            if abs(seconds - stamp_time) < 1e-6:
                name = n
    if name is None:
        return float("nan")
    total = 0.0
    with open(os.path.join(folder, "output", name)) as f:
        header = f.readline().split()
        ih = header.index("water_depth")
        for line in f:
            parts = line.split()
            if len(parts) > ih:
                total += float(parts[ih])
    return total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--cell", type=float, nargs="*", default=[20.0, 10.0])
    ap.add_argument("--models", nargs="*", default=["swes"])
    ap.add_argument("--schemes", nargs="*", default=["godunov"])
    ap.add_argument("--keep", default=None)
    ap.add_argument("--plane", action="store_true")
    ap.add_argument("--h-min", type=float, default=1e-5)
    a = ap.parse_args()
    binary = os.path.abspath(a.bin)
    base = a.keep or tempfile.mkdtemp(prefix="vcatch_", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    if a.plane:
        if a.cell == [20.0, 10.0]:
            a.cell = [2.0, 1.0, 0.5, 0.25]
        run_plane(a, binary, base)
        if a.keep is None:
            shutil.rmtree(base, ignore_errors=True)
        return
    print("kinematic wave: 90 %% at %.0f s, %.0f m3 held at 90 min, %.2f m3/s at 120 min, equilibrium %.2f m3/s;"
          " h_min %g" % (KINEMATIC["t90"], KINEMATIC["held"], KINEMATIC["q120"], KINEMATIC["equilibrium"], a.h_min))
    print("%-7s %-9s %5s  %16s  %18s  %16s  %16s  %12s  %12s  %10s  %7s"
          % ("model", "scheme", "cell", "90 % at (ratio)", "held 90 min (ratio)", "Q 120 min (ratio)", "equilibrium",
             "Q 180 min", "held 180 min", "Q > 1e-6 to", "run s"))
    for model, scheme, cell, folder, seconds in runs(a, binary, base, "", build):
        series = outlet_series(folder)
        q90 = 0.9 * RAIN * 1620.0 * 1000.0
        t90 = next((t for t, q in series if q >= q90), float("nan"))
        q120 = min(series, key=lambda tq: abs(tq[0] - 7200.0))[1]
        # the equilibrium: the mean outflow over the last half hour of rain
        last = [q for t, q in series if 3600.0 < t <= 5400.0]
        peak = sum(last) / max(1, len(last))
        v = held(folder, 5400.0) * cell * cell
        # after the rain: what still runs out at the end, what stays, and when the outflow stops
        q180 = series[-1][1] if series else float("nan")
        v180 = held(folder, 10800.0) * cell * cell
        stop = max((t for t, q in series if q > 1e-6), default=float("nan"))
        print("%-7s %-9s %5g  %7.0f s (%5.3f)  %8.0f m3 (%5.3f)  %6.3f m3/s (%5.3f)  %7.4f m3/s  %7.1e m3/s"
              "  %9.1f m3  %6.1f min  %7.1f"
              % (model, scheme, cell, t90, t90 / KINEMATIC["t90"], v, v / KINEMATIC["held"], q120,
                 q120 / KINEMATIC["q120"], peak, q180, v180, stop / 60.0, seconds))
        sys.stdout.flush()
    if a.keep is None:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
