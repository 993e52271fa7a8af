#!/usr/bin/env python3
"""The tilted V-catchment under rain, a rain-on-grid study: writes its simulation folder.

Two planes 800 m wide and 1,000 m long falling 0.05 towards a channel 20 m wide falling 0.02
along its 1,000 m (bed 0.05 max(|x| - 10, 0) + 0.02 y at the nodes), in squares of `cell` m;
Manning 0.015 on the planes and 0.15 in the channel; rain 3e-6 m/s (4.86 m3/s over the
catchment) for 90 minutes, then none; a dry start; walls but for the channel's end at y = 0,
which lets the water out at critical depth (fr 1). Used by div_corr_bench.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from study_files import write, write_open_porosity_maps  # noqa: E402

RAIN = 3e-6
RAIN_END = 5400.0
HALF = 810.0  # the half width: a plane and half the channel
LENGTH = 1000.0


def bed(x, y):
    return 0.05 * max(abs(x) - 10.0, 0.0) + 0.02 * y


def make(folder, cell=20.0, model="swes", scheme="godunov", t_max=10800.0, extra=None):
    """Writes the folder (primary files and inputs); returns the number of cells. `extra`: more
    lines of input.solv (key -> value), which replace those of the study."""
    nx, ny = int(round(2 * HALF / cell)), int(round(LENGTH / cell))
    dx, dy = 2 * HALF / nx, LENGTH / ny

    def node(i, j):
        return j * (nx + 1) + i + 1

    out = ["MESH2D\n"]
    for j in range(ny):
        for i in range(nx):
            out.append("E4Q %d %d %d %d %d 1\n" % (j * nx + i + 1, node(i, j), node(i + 1, j), node(i + 1, j + 1),
                                                  node(i, j + 1)))
    for j in range(ny + 1):
        for i in range(nx + 1):
            x, y = -HALF + i * dx, j * dy
            out.append("ND %d %.6f %.6f %.9f\n" % (node(i, j), x, y, bed(x, y)))
    prim = os.path.join(folder, "primary_files")
    write(os.path.join(prim, "mesh.2dm"), "".join(out))
    # the channel's end (|x| < 10 at y = 0) lets the water out; walls elsewhere
    outlet = [i for i in range(nx) if abs(-HALF + (i + 0.5) * dx) < 10.0]
    write(os.path.join(prim, "bc.txt"),
          "%d\n" % len(outlet) + "".join("%d %d -2\n" % (node(i, 0), node(i + 1, 0)) for i in outlet))
    write(os.path.join(prim, "input.conv"), "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 1\n"
                                            "write_logs 0\n")
    inp = os.path.join(folder, "input")
    solv = {"model_hyperb": model, "num_scheme": scheme, "model_friction": "manning",
            "model_runoff": "full_rainfall", "t_0": "0", "t_max": "%g" % t_max, "dt_max": "5", "cfl_max": "0.9",
            "h_min": "1e-5", "dt_map": "1e9", "dt_time_series": "60", "store_flag": "none",
            "output_format": "txt", "log_write": "false"}
    solv.update(extra or {})
    write(os.path.join(inp, "input.solv"), "".join("%s %s\n" % kv for kv in solv.items() if kv[1] is not None))
    write(os.path.join(inp, "initial_conditions_map.txt"), "Unif 1\n==== Default Param\nh q r\n0 0 0\n")
    rows = ["Nonunif 0\n==== Default Param\nn_1 n_2 alpha\n0.015 0.015 0\n==== Distrib\n"]
    for j in range(ny):
        for i in range(nx):
            n = 0.15 if abs(-HALF + (i + 0.5) * dx) < 10.0 else 0.015
            rows.append("%g %g 0\n" % (n, n))
    write(os.path.join(inp, "friction_manning_map.txt"), "".join(rows))
    write(os.path.join(inp, "hydro_boundary_time_series.txt"),
          "V-catchment\n\n2\ncodes\n-1 -2\ntypes\nq fr\n\ntime wall outlet\n0 0 1\n1e9 0 1\n")
    write(os.path.join(inp, "precipitation_station_codes_map.txt"), "Unif 1\n\ncode\n1\n")
    write(os.path.join(inp, "precipitation_time_series.txt"),
          "Rain\ntime rate\n1\n\n\n0 %g\n%g %g\n%g 0\n1e9 0\n" % (RAIN, RAIN_END, RAIN, RAIN_END + 1e-3))
    # SP, DIP and DDP run it open
    write_open_porosity_maps(inp)
    return nx * ny
