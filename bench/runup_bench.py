#!/usr/bin/env python3
"""Carrier and Greenspan's periodic runup: the speeds of a receding shoreline's films against the
exact flow's.

usage: runup_bench.py --bin BUILD/bin [--bin OTHER/bin ...] [--cell C ...] [--periods N]
                      [--scheme S] [--keep FOLDER]

A frictionless plane beach of slope 0.01, its still shoreline 50 km from the offshore side
(500 m deep there) and 5 km of dry land behind it; one row of squares of C m (100 and 50 by
default), walls but for the offshore side, where the exact level is imposed every 3 s (`z`);
the exact state at t = 0 as the start; SWES, `limit_timestep`, `h_min` 1e-5, the velocity bounds
at their defaults (100 m/s, Froude 100); maps every 10 s. The exact solution is the standing wave
of period 900 s whose level swings by 1 m 50 km offshore (Carrier and Greenspan 1958: the
hodograph transform of the nonlinear equations, Bessel functions J0 and J1). No water of the
exact flow runs faster than the shoreline does at its fastest (2.856 m/s).

Per build and cell size it prints, for each period, the fastest speed the stored maps hold in a
cell deeper than 1 mm (with its depth and the cell's distance from the still shoreline, + landward)
and its ratio to the exact top speed, the largest error of the level at the maps' times over the
cells the exact flow wets deeper than 1 cm (`level error`, every 90 s), and whether the velocity bounds acted
(the warning and its number of cells). Work folders go to /dev/shm (or --keep).
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

G = 9.81
SLOPE = 0.01
PERIOD = 900.0
OFFSHORE = 50000.0  # the offshore side's distance from the still shoreline
LAND = 5000.0
AMPLITUDE = 1.0  # of the level at the offshore side


def bessel(n, x):
    # the integral form of J_n over a whole turn: the trapezoid rule is exact to round-off for |x| < 20
    k = 48
    return sum(math.cos(n * t - x * math.sin(t)) for t in (2 * math.pi * i / k for i in range(k))) / k


class CarrierGreenspan:
    """The exact periodic standing wave on a plane beach. In the scales L (horizontal), SLOPE L
    (vertical), sqrt(g SLOPE L) (speed), sqrt(L / (g SLOPE)) (time), with d the distance seaward of
    the still shoreline, the depth c^2 = d + eta and the seaward speed v: sigma = 4 c,
    lambda = 2 (t - v), potential phi = A J0(sigma) cos(lambda), and
      v = phi_sigma / sigma = -A J1(sigma) cos(lambda) / sigma
      eta = -phi_lambda / 4 - v^2 / 2 = A J0(sigma) sin(lambda) / 4 - v^2 / 2
      d = sigma^2 / 16 - eta,  t = lambda / 2 + v.
    The period in t is pi, which sets L; A sets the amplitude. The shoreline is sigma = 0, where
    v = -A cos(lambda) / 2: the fastest water, A / 2 in the speed scale."""

    def __init__(self, period=PERIOD, slope=SLOPE, offshore=OFFSHORE, amplitude=AMPLITUDE):
        self.L = G * slope * (period / math.pi) ** 2
        self.H = slope * self.L
        self.U = math.sqrt(G * slope * self.L)
        self.T = math.sqrt(self.L / (G * slope))
        # the level's amplitude at the offshore side, to first order in A
        self.A = 4 * amplitude / (self.H * abs(bessel(0, 4 * math.sqrt(offshore / self.L))))
        self.top_speed = self.A / 2 * self.U

    def state(self, d, t):
        """Level (m) and speed towards the land (m/s) at d m seaward of the still shoreline, t s:
        the fixed point of sigma = 4 sqrt(d + eta), lambda = 2 (t - v) (a contraction of ratio
        about A); (None, 0) where dry."""
        d, t = d / self.L, t / self.T
        A = self.A
        sig, lam = 4 * math.sqrt(max(d, 0.0)), 2 * t
        for _ in range(200):
            j1s = 0.5 if sig < 1e-9 else bessel(1, sig) / sig
            v = -A * math.cos(lam) * j1s
            eta = A / 4 * bessel(0, sig) * math.sin(lam) - v * v / 2
            s2, l2 = 4 * math.sqrt(max(d + eta, 0.0)), 2 * (t - v)
            done = abs(s2 - sig) < 1e-13 and abs(l2 - lam) < 1e-13
            sig, lam = s2, l2
            if done:
                break
        if d + eta <= 0:
            return None, 0.0
        return eta * self.H, -v * self.U


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def build(folder, cg, cell, periods, scheme, offshore):
    nx = int(round((offshore + LAND) / cell))
    xs = [i * cell for i in range(nx + 1)]  # x = 0 offshore, the still shoreline at `offshore`

    def bed(x):
        return SLOPE * (x - offshore)

    def node(i, j):
        return j * (nx + 1) + i + 1

    lines = ["MESH2D\n"]
    for i in range(nx):
        lines.append("E4Q %d %d %d %d %d 1\n" % (i + 1, node(i, 0), node(i + 1, 0), node(i + 1, 1), node(i, 1)))
    for j in range(2):
        for i in range(nx + 1):
            lines.append("ND %d %.6f %.6f %.9f\n" % (node(i, j), xs[i], j * cell, bed(xs[i])))
    prim = os.path.join(folder, "primary_files")
    write(os.path.join(prim, "mesh.2dm"), "".join(lines))
    write(os.path.join(prim, "bc.txt"), "1\n%d %d -2\n" % (node(0, 0), node(0, 1)))
    write(os.path.join(prim, "input.conv"),
          "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 0\nwrite_logs 0\na_min 1e-6\n")
    inp = os.path.join(folder, "input")
    t_max = periods * PERIOD
    write(os.path.join(inp, "input.solv"),
          "model_hyperb swes\nnum_scheme %s\nt_0 0\nt_max %g\ndt_max 10\ncfl_max 0.9\nh_min 1e-5\n"
          "div_corr limit_timestep\ndt_map 10\ndt_time_series 100\nstore_flag default\noutput_format txt\n"
          "n_decimal 10\nlog_write false\n" % (scheme, t_max))
    rows = ["Boundary conditions\n\n2\ncodes\n-1 -2\ntypes\nq z\n\ntime wall offshore\n"]
    t = 0.0
    while t <= t_max + 30:
        rows.append("%g 0 %.12g\n" % (t, cg.state(offshore, t)[0]))
        t += 3.0
    write(os.path.join(inp, "hydro_boundary_time_series.txt"), "".join(rows))
    ic = ["Unif 0\n==== Default Param\nh q r\n0 0 0\n==== Distrib\n"]
    for i in range(nx):
        xc = (i + 0.5) * cell
        level, u = cg.state(offshore - xc, 0.0)
        h = 0.0 if level is None else max(level - bed(xc), 0.0)
        ic.append("%.12g %.12g 0\n" % (h, h * u))
    write(os.path.join(inp, "initial_conditions_map.txt"), "".join(ic))
    return nx


def read_map(path):
    with open(path) as f:
        names = f.readline().split()
        cols = {n: [] for n in names}
        for line in f:
            for n, v in zip(names, line.split()):
                cols[n].append(float(v))
    return cols


def map_name(t):
    t = int(round(t))
    return "ResultHydro_p%04dd%02dh%02dm%02ds000.txt" % (t // 86400, t // 3600 % 24, t // 60 % 60, t % 60)


def run(bin_dir, cg, cell, periods, scheme, keep, offshore=OFFSHORE):
    folder = tempfile.mkdtemp(prefix="runup_", dir=keep or ("/dev/shm" if os.path.isdir("/dev/shm") else None))
    try:
        nx = build(folder, cg, cell, periods, scheme, offshore)
        for prog in ("murvConverter", "murvSolver"):
            start = time.time()
            p = subprocess.run([os.path.join(bin_dir, prog), folder], capture_output=True, text=True)
            if p.returncode != 0:
                sys.exit("%s failed on %s:\n%s%s" % (prog, folder, p.stdout, p.stderr))
        seconds = time.time() - start
        log = open(os.path.join(folder, "log", "console_Solver.log")).read()
        xc = [(i + 0.5) * cell for i in range(nx)]
        bedc = [SLOPE * (x - offshore) for x in xc]
        out = []
        for k in range(periods):
            fastest, at, level_error = (0.0, 0.0, 0.0), None, 0.0
            for step in range(int(k * PERIOD / 10) + (1 if k else 0), int((k + 1) * PERIOD / 10) + 1):
                t = step * 10.0
                m = read_map(os.path.join(folder, "output", map_name(t)))
                h, qx, qy = m["water_depth"], m["unit_discharge_x"], m["unit_discharge_y"]
                for c in range(nx):
                    if h[c] > 1e-3:
                        u = math.hypot(qx[c], qy[c]) / h[c]
                        if u > fastest[0]:
                            fastest, at = (u, h[c], t), xc[c] - offshore
                if step % 9 == 0:  # the level against the exact one every 90 s
                    for c in range(nx):
                        level, _ = cg.state(offshore - xc[c], t)
                        if level is not None and level - bedc[c] > 1e-2:
                            level_error = max(level_error, abs(h[c] + bedc[c] - level))
            out.append((fastest, at, level_error))
        warned = "The velocity bounds" in log
        bounds = ""
        if warned:
            # "... scaled the discharge down in N cell(s), in S of T step(s): the fastest, U m/s in cell C , ..."
            line = log[log.find("The velocity bounds"):]
            line = line[:line.find("\n")]
            counts = line[line.find(") scaled") + 31:line.find(":")]
            fastest = line[line.find("the fastest, ") + 13:line.find(" m/s in cell")]
            named = log[log.find("  cell ", log.find("The velocity bounds")):]
            depth = named[named.find("at a depth of ") + 14:named.find(" m ;")]
            bounds = "%s; the fastest %s m/s at a depth of %s m" % (counts, fastest, depth)
        return out, warned, bounds, seconds
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", action="append", required=True, help="a build's bin folder (repeatable)")
    ap.add_argument("--cell", type=float, nargs="+", default=[100.0, 50.0])
    ap.add_argument("--periods", type=int, default=4)
    ap.add_argument("--scheme", default="godunov")
    ap.add_argument("--offshore", type=float, default=OFFSHORE,
                    help="distance of the offshore side from the still shoreline, m (the level imposed there)")
    ap.add_argument("--keep", help="leave the work folders under this folder")
    a = ap.parse_args()
    cg = CarrierGreenspan()
    print("exact: top speed %.4f m/s (shoreline), L %.1f m, A %.6f, level offshore swings %.3f m; shoreline "
          "swings %.3f m vertically" % (cg.top_speed, cg.L, cg.A, AMPLITUDE, cg.A / 4 * cg.H))
    for cell in a.cell:
        for b in a.bin:
            out, warned, bounds, seconds = run(b, cg, cell, a.periods, a.scheme, a.keep, a.offshore)
            print("\n%s, %g m cells, %s (%.1f s):" % (b, cell, a.scheme, seconds))
            for k, ((u, h, t), x, err) in enumerate(out):
                print("  period %d: fastest stored (h > 1 mm) %6.2f m/s = %5.2f x exact top, h %.4f m at %5.0f m, "
                      "t %5.0f s; level error %.3f m" % (k + 1, u, u / cg.top_speed, h, x, t, err))
            print("  velocity bounds: %s" % (("acted, " + bounds) if warned else "never acted"))


if __name__ == "__main__":
    main()
