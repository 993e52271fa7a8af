#!/usr/bin/env python3
"""Writes a town flood study twice: coarse triangles for the porosity models, and a mesh that
resolves the buildings for the shallow-water reference.

usage: gen_town.py FOLDER [--buildings N] [--coarse N] [--fine N] [--seed S]

The town is 400 m x 300 m at map coordinates (lower left corner 652400, 5411700), its bed falls
from 150 m by 0.5 % along x, and about N buildings (gen_buildings.py: turned rectangles and L
shapes, 3 to 12 m high, one per plot of a regular grid) stand between streets. A hydrograph
enters along the west side (0 -> 150 m3/s at 600 s -> 0 at 1800 s), the water leaves at
critical depth on the east side, the north and south sides are walls. Manning n = 0.025, dry
start. Gauges stand at six crossroads.

FOLDER/porous: a structured triangle mesh of about `--coarse` cells (gen_mesh.py) and
primary_files/buildings.txt for murvPorosityMapper; FOLDER/reference: triangles of about the
same size as the gauges' streets need (about `--fine` cells), those whose centre lies inside a
building removed, so that the building walls are walls of the mesh. Both get input.conv,
bc.txt, the boundary series, the initial-conditions, Manning and Boussinesq maps and the
probes; input.solv and input.pmap are left to the caller (bench/town_bench.py).
"""
import argparse
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
X0, Y0, Z0 = 652400.0, 5411700.0, 150.0
LENGTH, WIDTH, SLOPE = 400.0, 300.0, 0.005
HYDROGRAPH = [(0.0, 0.0), (600.0, 150.0), (1800.0, 0.0), (1e6, 0.0)]  # time (s), discharge (m3/s)


def read_buildings(path):
    """Footprints of buildings.txt as lists of (x, y)."""
    out = []
    with open(path) as f:
        next(f)
        for line in f:
            v = [float(t) for t in line.split()]
            xy = v[:-1]
            out.append(list(zip(xy[0::2], xy[1::2])))
    return out


def inside(poly, x, y):
    c = False
    n = len(poly)
    for k in range(n):
        (x1, y1), (x2, y2) = poly[k], poly[(k + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            c = not c
    return c


def area(poly):
    return 0.5 * abs(sum(poly[k][0] * poly[(k + 1) % len(poly)][1] - poly[(k + 1) % len(poly)][0] * poly[k][1]
                         for k in range(len(poly))))


def distance_to(poly, x, y):
    best = math.inf
    for k in range(len(poly)):
        (x1, y1), (x2, y2) = poly[k], poly[(k + 1) % len(poly)]
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x1 + t * dx - x, y1 + t * dy - y))
    return best


def in_building(boxes, x, y):
    for (xmin, ymin, xmax, ymax, poly) in boxes:
        if xmin <= x <= xmax and ymin <= y <= ymax and inside(poly, x, y):
            return True
    return False


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def reference_mesh(folder, buildings, cells):
    """Right triangles over a grid of squares, without those whose centre is in a building."""
    covered = sum(area(p) for p in buildings) / (LENGTH * WIDTH)
    squares = cells / (1.0 - covered) / 2.0
    ny = max(1, round(math.sqrt(squares * WIDTH / LENGTH)))
    nx = max(1, round(squares / ny))
    dx, dy = LENGTH / nx, WIDTH / ny
    boxes = [(min(x for x, _ in p), min(y for _, y in p), max(x for x, _ in p), max(y for _, y in p), p)
             for p in buildings]
    node_id = {}
    nodes = []
    elements = []

    def node(i, j):
        key = (i, j)
        if key not in node_id:
            node_id[key] = len(nodes) + 1
            nodes.append(key)
        return node_id[key]

    for j in range(ny):
        for i in range(nx):
            corners = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
            for tri in ((corners[0], corners[1], corners[2]), (corners[0], corners[2], corners[3])):
                cx = X0 + sum(a for a, _ in tri) * dx / 3.0
                cy = Y0 + sum(b for _, b in tri) * dy / 3.0
                if not in_building(boxes, cx, cy):
                    elements.append([node(a, b) for a, b in tri])
    lines = ["MESH2D\n"]
    lines += ["E3T %d %d %d %d 1\n" % (k + 1, a, b, c) for k, (a, b, c) in enumerate(elements)]
    lines += ["ND %d %.6f %.6f %.6f\n" % (k + 1, X0 + i * dx, Y0 + j * dy, Z0 - SLOPE * i * dx)
              for k, (i, j) in enumerate(nodes)]
    write(os.path.join(folder, "primary_files", "mesh.2dm"), "".join(lines))
    bc = []
    for j in range(ny):
        if (0, j) in node_id and (0, j + 1) in node_id:
            bc.append("%d %d -3\n" % (node_id[(0, j)], node_id[(0, j + 1)]))
        if (nx, j) in node_id and (nx, j + 1) in node_id:
            bc.append("%d %d -2\n" % (node_id[(nx, j)], node_id[(nx, j + 1)]))
    write(os.path.join(folder, "primary_files", "bc.txt"), "%d\n" % len(bc) + "".join(bc))
    return len(elements)


def gauges(buildings, n):
    """Crossroads of the plot grid of gen_buildings.py, away from every building."""
    pitch = math.sqrt(LENGTH * WIDTH / n)
    nx, ny = max(1, math.ceil(LENGTH / pitch)), max(1, math.ceil(WIDTH / pitch))
    px, py = LENGTH / nx, WIDTH / ny
    chosen = []
    for (i, j) in [(2, 1), (4, 2), (6, 1), (2, 3), (5, 4), (7, 3)]:
        i, j = min(i, nx - 1), min(j, ny - 1)
        x, y = X0 + i * px, Y0 + j * py
        if all(distance_to(p, x, y) > 3.0 and not inside(p, x, y) for p in buildings):
            chosen.append(("G%d%d" % (i, j), x, y))
    return chosen


def common_inputs(folder, probes):
    write(os.path.join(folder, "primary_files", "input.conv"),
          "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 1\nwrite_logs 0\na_min 0.001\n")
    series = ["Town flood: hydrograph from the west, critical depth to the east, walls elsewhere\n",
              "number of conditions\n3\ncodes\n-1 -2 -3\ntypes\nq fr q\ntime series\ntime wall outflow inflow\n"]
    series += ["%g 0 1 %.10g\n" % (t, Q / WIDTH) for t, Q in HYDROGRAPH]
    write(os.path.join(folder, "input", "hydro_boundary_time_series.txt"), "".join(series))
    write(os.path.join(folder, "input", "initial_conditions_map.txt"), "Unif 1\n==== Default Param\nh q r\n0 0 0\n")
    write(os.path.join(folder, "input", "friction_manning_map.txt"),
          "Unif 1\n==== Default Param\nn_1 n_2 alpha\n0.025 0.025 0\n")
    write(os.path.join(folder, "input", "Boussinesq_map.txt"), "Unif 1\n==== Default Param\nbeta\n1\n")
    write(os.path.join(folder, "input", "probe_locations.txt"),
          "x y name\n" + "".join("%.3f %.3f %s\n" % (x, y, name) for name, x, y in probes))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--buildings", type=int, default=52)
    ap.add_argument("--coarse", type=int, default=2800)
    ap.add_argument("--fine", type=int, default=30000)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    porous = os.path.join(a.folder, "porous")
    reference = os.path.join(a.folder, "reference")
    subprocess.run([sys.executable, os.path.join(HERE, "gen_mesh.py"), str(a.coarse), "tri", porous, "--length",
                    str(LENGTH), "--width", str(WIDTH), "--zslope", str(SLOPE), "--x0", str(X0), "--y0", str(Y0),
                    "--z0", str(Z0)], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_buildings.py"), str(a.buildings), str(LENGTH), str(WIDTH),
                    porous, "--seed", str(a.seed), "--x0", str(X0), "--y0", str(Y0)], check=True)
    buildings = read_buildings(os.path.join(porous, "primary_files", "buildings.txt"))
    fine = reference_mesh(reference, buildings, a.fine)
    probes = gauges(buildings, a.buildings)
    for folder in (porous, reference):
        if os.path.exists(os.path.join(folder, "primary_files", "input.conv")):
            os.remove(os.path.join(folder, "primary_files", "input.conv"))
        common_inputs(folder, probes)
    print("town: %d buildings, reference mesh %d cells, %d gauges" % (len(buildings), fine, len(probes)))


if __name__ == "__main__":
    main()
