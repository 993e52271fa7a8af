#!/usr/bin/env python3
"""Writes a structured 2dm mesh of about N cells on a rectangle, for benchmarks and examples.

usage: gen_mesh.py N KIND FOLDER [--length L] [--width W] [--zslope S] [--x0 X] [--y0 Y] [--z0 Z]
  KIND   tri (every square split in two triangles), quad, or mixed (left half of the columns
         triangles, right half quadrilaterals)
  FOLDER a simulation folder; writes primary_files/mesh.2dm, primary_files/bc.txt (upstream
         end code -3, downstream end code -2) and, when missing, primary_files/input.conv.
  --x0, --y0 place the lower left corner (map coordinates); the bed falls from --z0 at x0 by
  --zslope per metre along x.
"""
import argparse
import math
import os


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("n", type=int)
    ap.add_argument("kind", choices=["tri", "quad", "mixed"])
    ap.add_argument("folder")
    ap.add_argument("--length", type=float, default=None)
    ap.add_argument("--width", type=float, default=None)
    ap.add_argument("--zslope", type=float, default=0.0, help="bed level drop per metre along x")
    ap.add_argument("--x0", type=float, default=0.0)
    ap.add_argument("--y0", type=float, default=0.0)
    ap.add_argument("--z0", type=float, default=0.0)
    a = ap.parse_args()

    length = a.length if a.length is not None else 1.0
    width = a.width if a.width is not None else 1.0
    aspect = length / width
    per_square = {"tri": 2.0, "quad": 1.0, "mixed": 1.5}[a.kind]
    squares = max(1.0, a.n / per_square)
    ny = max(1, int(round(math.sqrt(squares / aspect))))
    nx = max(1, int(round(squares / ny)))
    if a.length is None:
        length, width = float(nx), float(ny)
    dx, dy = length / nx, width / ny

    prim = os.path.join(a.folder, "primary_files")
    os.makedirs(prim, exist_ok=True)

    def node(i, j):
        return j * (nx + 1) + i + 1

    with open(os.path.join(prim, "mesh.2dm"), "w", buffering=1 << 20) as f:
        f.write("MESH2D\n")
        out = []
        e = 1
        for j in range(ny):
            for i in range(nx):
                tri = a.kind == "tri" or (a.kind == "mixed" and i < nx // 2)
                n00, n10, n11, n01 = node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)
                if tri:
                    out.append("E3T %d %d %d %d 1\n" % (e, n00, n10, n11))
                    out.append("E3T %d %d %d %d 1\n" % (e + 1, n00, n11, n01))
                    e += 2
                else:
                    out.append("E4Q %d %d %d %d %d 1\n" % (e, n00, n10, n11, n01))
                    e += 1
            if len(out) > 100000:
                f.write("".join(out))
                out = []
        f.write("".join(out))
        out = []
        for j in range(ny + 1):
            for i in range(nx + 1):
                x, y = i * dx, j * dy
                out.append("ND %d %.6f %.6f %.6f\n" % (node(i, j), a.x0 + x, a.y0 + y, a.z0 - a.zslope * x))
            if len(out) > 100000:
                f.write("".join(out))
                out = []
        f.write("".join(out))

    with open(os.path.join(prim, "bc.txt"), "w") as f:
        f.write("%d\n" % (2 * ny))
        for j in range(ny):
            f.write("%d %d -3\n" % (node(0, j), node(0, j + 1)))
        for j in range(ny):
            f.write("%d %d -2\n" % (node(nx, j), node(nx, j + 1)))

    conv = os.path.join(prim, "input.conv")
    if not os.path.exists(conv):
        with open(conv, "w") as f:
            f.write("mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n")
    cells = nx * ny * (2 if a.kind == "tri" else 1) if a.kind != "mixed" else (nx // 2) * ny * 2 + (nx - nx // 2) * ny
    print("%s: %d x %d squares, %d cells, %d nodes" % (a.kind, nx, ny, cells, (nx + 1) * (ny + 1)))


if __name__ == "__main__":
    main()
