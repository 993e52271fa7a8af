#!/usr/bin/env python3
"""Writes primary_files/buildings.txt of N building footprints scattered over a rectangle.

usage: gen_buildings.py N WIDTH HEIGHT FOLDER [--seed S] [--levels K] [--x0 X] [--y0 Y]
  One footprint per plot of a regular grid of at least N plots: a rectangle or an L shape,
  rotated, at most 0.7 of the plot across, placed at random inside its plot (so footprints do
  not overlap), in ring order; every line ends with minus the height, a whole number of metres
  from 3 to 3 + K - 1 (default K = 10), so that a DDP map has at most K + 1 levels. The
  rectangle's lower left corner is at (X, Y) (default 0 0).
"""
import argparse
import math
import os
import random


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("n", type=int)
    ap.add_argument("width", type=float)
    ap.add_argument("height", type=float)
    ap.add_argument("folder")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--levels", type=int, default=10)
    ap.add_argument("--x0", type=float, default=0.0)
    ap.add_argument("--y0", type=float, default=0.0)
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    pitch = math.sqrt(a.width * a.height / a.n)
    nx, ny = max(1, math.ceil(a.width / pitch)), max(1, math.ceil(a.height / pitch))
    px, py = a.width / nx, a.height / ny
    # Half the diagonal of a footprint stays below 0.35 of the plot side.
    a_half = 0.35 * min(px, py) / math.sqrt(2.0)
    rect = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
    ell = [(-1, -1), (1, -1), (1, 0), (0, 0), (0, 1), (-1, 1)]
    prim = os.path.join(a.folder, "primary_files")
    os.makedirs(prim, exist_ok=True)
    with open(os.path.join(prim, "buildings.txt"), "w", buffering=1 << 20) as f:
        f.write("x1 y1 ... xn yn -height\n")
        for k in range(min(a.n, nx * ny)):
            i, j = k % nx, k // nx
            cx = (i + 0.5) * px + rnd.uniform(-0.15, 0.15) * px
            cy = (j + 0.5) * py + rnd.uniform(-0.15, 0.15) * py
            th = rnd.uniform(0, math.pi)
            c, s = math.cos(th), math.sin(th)
            sx, sy = a_half * rnd.uniform(0.5, 1.0), a_half * rnd.uniform(0.5, 1.0)
            shape = rect if rnd.random() < 0.7 else ell
            pts = []
            for (u, v) in shape:
                x, y = u * sx, v * sy
                pts.append("%.4f %.4f" % (a.x0 + cx + c * x - s * y, a.y0 + cy + s * x + c * y))
            f.write(" ".join(pts) + " -%d\n" % rnd.randint(3, 3 + a.levels - 1))


if __name__ == "__main__":
    main()
