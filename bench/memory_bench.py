#!/usr/bin/env python3
"""Peak resident memory per cell of murvSolver for every flow model, beside the step rate.

usage: memory_bench.py [--bin BUILD/bin] [--work FOLDER] [--cells N ...] [--models M ...]
                       [--steps S] [--tools] [--ddp-porosity-one] [--ddp-maps K ...]
                       [--plain [SECONDS]]

For each size (100,000 and 1,000,000 cells by default) a grid of unit squares (gen_mesh.py,
quadrilaterals, walls all round) is converted, then murvSolver runs, as a user runs it, a wet
radial dam break (2 m inside a circle of a quarter of the width, 0.5 m outside, per-cell initial
conditions map, no friction, storage off, fixed step 0.002 s) for each model of the solver's help
(by default): swes, liswes, sp (porosity 0.8, Boussinesq 1.1), dip (cell 0.8, edges 0.7) and ddp
(tables of 5 levels; with --ddp-porosity-one porosity 1 in every cell and edge, a uniform
law). --ddp-maps runs ddp once per kind of maps: "bench" the uniform laws above, "footprint" the
maps murvPorosityMapper writes for ddp from a building footprint per 10 cells (gen_buildings.py,
3 to 12 m high: a law of 11 levels per element), "raster" those it writes from a raster of one
pixel per cell in blocks of 3 x 3 pixels of 0, 3 or 6 m (a law of 3 levels per element). Each run prints the peak resident memory (kB, and bytes per cell), the step
rate (cell updates per second of the time loop, from the solver's "Total clock time", a process
clock) and the resident memory after each phase of the run, read from /proc when the solver
prints the line that ends the phase:
  mesh      the processed geometry read (END MESH BUILDING)
  tables    the flat mesh tables and the initial state ("Setting up boundary conditions")
  options   the boundary conditions and option maps ("compute edge factors")
  init      the edge factors and work vectors (END MODEL INITIALIZATION)
  freed     the mesh deleted (BEGIN MODEL COMPUTATION)
With --tools it also prints the peak memory of murvConverter, murvZone (one zone over half the
domain) and murvPorosityMapper (sp, a footprint per 50 cells) on the same meshes.
With --plain it runs instead a flood over a dry plain with friction: plain_bench.py's plain of
2000 m x 1000 m in squares of 2 m (1000 x 500, 500,000 cells) filled through its breach, the
Manning map of 0.05 in every cell as murvZone writes it (a column per cell), div_corr limit_flux,
first order, for SECONDS of the flood (600 by default), printing the same figures per model.
Work folders go to /dev/shm by default and are removed at the end.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pipeline_bench import write_raster  # noqa: E402
from solver_models import solver_models  # noqa: E402

PHASES = [
    ("mesh", "END MESH BUILDING"),
    ("tables", "Setting up boundary conditions"),
    ("options", "init - compute edge factors"),
    ("init", "END MODEL INITIALIZATION"),
    ("freed", "BEGIN MODEL COMPUTATION"),
]


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def run_measured(cmd, marks=()):
    """Runs cmd, reading its console line by line; returns (peak kB, {mark: rss kB}, {mark: line})."""
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, bufsize=0)
    seen, when = {}, {}
    buf = b""
    while True:
        chunk = proc.stderr.read(4096)
        if not chunk:
            break
        buf += chunk
        while b"\n" in buf:
            line, buf = buf.split(b"\n", 1)
            text = line.decode("utf-8", "replace")
            for name, key in marks:
                if name not in seen and key in text:
                    seen[name] = rss_kib(proc.pid)
                    when[name] = text
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("%s failed (exit %d)" % (" ".join(cmd), proc.returncode))
    return usage.ru_maxrss, seen, when


def make_study(folder, n):
    out = subprocess.run([sys.executable, os.path.join(HERE, "gen_mesh.py"), str(n), "quad", folder],
                         check=True, capture_output=True, text=True).stdout
    # "quad: NX x NY squares, ..."
    words = out.split()
    nx, ny = int(words[1]), int(words[3])
    os.remove(os.path.join(folder, "primary_files", "bc.txt"))
    write(os.path.join(folder, "primary_files", "input.conv"),
          "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n")
    return nx, ny


# DDP laws of every cell and edge: the default tables of 5 levels with porosities below 1, or
# with porosity_one a uniform porosity of 1 (the open case, beside the shallow-water model).
DDP_LAWS = {False: ("2 4 0 0.6 3 0.9", "2 4 0 0.5 3 0.8"), True: ("1 2 0 1", "1 2 0 1")}


def write_mapper_maps(bin_dir, folder, nx, ny, kind):
    """Runs murvPorosityMapper for ddp on footprints or a raster; its maps replace the uniform ones."""
    prim = os.path.join(folder, "primary_files")
    source = os.path.join(folder, kind + ".txt")
    if not os.path.exists(source):
        if kind == "footprint":
            subprocess.run([sys.executable, os.path.join(HERE, "gen_buildings.py"), str(nx * ny // 10), str(nx),
                            str(ny), folder], check=True, capture_output=True)
            shutil.move(os.path.join(prim, "buildings.txt"), source)
        else:
            write_raster(source, nx, ny)
    shutil.copy(source, os.path.join(prim, "buildings.txt"))
    write(os.path.join(prim, "input.pmap"), "model ddp\ninput %s\n" % kind)
    run_measured([os.path.join(bin_dir, "murvPorosityMapper"), folder])


def write_solver_inputs(folder, model, nx, ny, steps, ddp_porosity_one=False, ddp_maps="bench"):
    inp = os.path.join(folder, "input")
    ddp_cell, ddp_edge = DDP_LAWS[ddp_porosity_one]
    dt = 0.002
    write(os.path.join(inp, "input.solv"),
          "model_hyperb %s\nnum_scheme godunov\nt_0 0\nt_max %.17g\ndt_max %g\ncfl_max 0.9\nh_min 0.0001\n"
          "dt_map 1e9\ndt_time_series 1e9\nstore_flag none\noutput_format txt\nlog_write false\n"
          "model_friction none\n" % (model, steps * dt, dt))
    write(os.path.join(inp, "hydro_boundary_time_series.txt"), "walls\n\n1\n\n-1\n\nq\n\n\n0 0\n")
    ic = os.path.join(inp, "initial_conditions_map.txt")
    if not os.path.exists(ic):
        r2 = (0.25 * min(nx, ny)) ** 2
        cx, cy = 0.5 * nx, 0.5 * ny
        lines = ["Unif\t0\n==== Default Param\nh\tq\tr\n0.5\t0\t0\n==== Distrib\n"]
        for j in range(ny):
            dy2 = (j + 0.5 - cy) ** 2
            row = []
            for i in range(nx):
                row.append("2\t0\t0\n" if (i + 0.5 - cx) ** 2 + dy2 < r2 else "0.5\t0\t0\n")
            lines.append("".join(row))
        write(ic, "".join(lines))
    maps = {
        "SP_cell_porosity_map.txt": "Unif 1\n\nPhiW\n0.8\n",
        "Boussinesq_map.txt": "Unif 1\n\nbeta\n1.1\n",
        "DIP_cell_porosity_map.txt": "Unif 1\n\nPhiW\n0.8\n",
        "DIP_edge_bnd_porosity_map.txt": "Unif 1\n\nPhiG\n0.7\n",
        "DIP_edge_int_porosity_map.txt": "Unif 1\n\nPhiG\n0.7\n",
        "DDP_cell_porosity_map.txt": "Unif 1\n\nType Parameters\n%s\n" % ddp_cell,
        "DDP_edge_bnd_porosity_map.txt": "Unif 1\n\nType Parameters\n%s\n" % ddp_edge,
        "DDP_edge_int_porosity_map.txt": "Unif 1\n\nType Parameters\n%s\n" % ddp_edge,
    }
    for name, text in maps.items():
        if not (name.startswith("DDP") and ddp_maps != "bench"):
            write(os.path.join(inp, name), text)


def run_tools(bin_dir, folder, nx, ny, cells):
    prim = os.path.join(folder, "primary_files")
    peak, _, _ = run_measured([os.path.join(bin_dir, "murvConverter"), folder])
    print("  murvConverter      %8d cells: peak %8d kB  %6.0f B/cell" % (cells, peak, peak * 1024.0 / cells))
    write(os.path.join(prim, "input.zone"),
          "Block1: zones list BEGIN (compulsory line)\n"
          "Z1 P 0 0 %g 0 %g %g 0 %g\n"
          "Block1: zones list END (compulsory line)\n"
          "Block2: default parameter value BEGIN (compulsory line)\nn 0.03\n"
          "Block2: default parameter value END (compulsory line)\n"
          "Block3: linking variable-zone BEGIN (compulsory line)\nn 0.05 Z1\n"
          "Block3: linking variable-zone END (compulsory line)\n"
          "Block4: output file name BEGIN (compulsory line)\nfriction_manning_map.txt n\n"
          "Block4: output file name END (compulsory line)\n" % (0.5 * nx, 0.5 * nx, ny, ny))
    peak, _, _ = run_measured([os.path.join(bin_dir, "murvZone"), folder])
    print("  murvZone           %8d cells: peak %8d kB  %6.0f B/cell" % (cells, peak, peak * 1024.0 / cells))
    subprocess.run([sys.executable, os.path.join(HERE, "gen_buildings.py"), str(cells // 50), str(nx), str(ny),
                    folder],
                   check=True, capture_output=True)
    write(os.path.join(prim, "input.pmap"), "model sp\ninput footprint\n")
    peak, _, _ = run_measured([os.path.join(bin_dir, "murvPorosityMapper"), folder])
    print("  murvPorosityMapper %8d cells: peak %8d kB  %6.0f B/cell" % (cells, peak, peak * 1024.0 / cells))


def write_zone_manning_map(bin_dir, folder, n=0.05):
    """The Manning map murvZone writes: no zone, the defaults in a line per cell."""
    write(os.path.join(folder, "primary_files", "input.zone"),
          "Block1: zones list BEGIN (compulsory line)\nBlock1: zones list END (compulsory line)\n"
          "Block2: default parameter value BEGIN (compulsory line)\nn_1 %g\nn_2 %g\nalpha 0\n"
          "Block2: default parameter value END (compulsory line)\n"
          "Block3: linking variable-zone BEGIN (compulsory line)\n"
          "Block3: linking variable-zone END (compulsory line)\n"
          "Block4: output file name BEGIN (compulsory line)\nfriction_manning_map.txt n_1 n_2 alpha\n"
          "Block4: output file name END (compulsory line)\n" % (n, n))
    run_measured([os.path.join(bin_dir, "murvZone"), folder])


def run_solver(bin_dir, folder, cells, steps, name):
    """Runs murvSolver on folder, printing its peak, its step rate (steps None: cell-steps over
    the loop's clock not printed) and the resident memory after each phase."""
    marks = PHASES + [("clock", "Total clock time")]
    peak, seen, lines = run_measured([os.path.join(bin_dir, "murvSolver"), folder], marks)
    # The solver's own process clock of the time loop.
    clock = float(lines["clock"].split("=")[1].split()[0]) if "clock" in lines else float("nan")
    phases = " ".join("%6.0f" % (seen.get(p, -1024) / 1024.0) for p, _ in PHASES)
    rate = "%6.2f Mcell-steps/s" % (cells * steps / clock / 1e6) if steps else "loop %8.2f s        " % clock
    print("  %-13s peak %8d kB %6.0f B/cell  %s  phases %s" % (name, peak, peak * 1024.0 / cells, rate, phases),
          flush=True)


def run_plain(bin_dir, work, models, seconds):
    """The flood over the dry plain with murvZone's Manning map and limit_flux, per model."""
    import plain_bench  # noqa: E402 (it imports this file)
    folder = os.path.join(work, "plain")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    cells = plain_bench.make_plain(folder, 2.0)
    subprocess.run([os.path.join(bin_dir, "murvConverter"), folder], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    write_zone_manning_map(bin_dir, folder)
    zoned = os.path.join(folder, "input", "friction_manning_map.txt")
    os.rename(zoned, zoned + ".zone")
    print("%d cells, flood over a dry plain, %g s, Manning map of murvZone, limit_flux; resident MB after each "
          "phase: %s" % (cells, seconds, " ".join(p for p, _ in PHASES)))
    for model in models:
        plain_bench.write_inputs(folder, model, seconds / 3600.0)
        shutil.copy(zoned + ".zone", zoned)
        with open(os.path.join(folder, "input", "input.solv"), "a") as f:
            f.write("div_corr limit_flux\n")
        run_solver(bin_dir, folder, cells, None, model)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    ap.add_argument("--work", default="/dev/shm/murv_memory_bench_%d" % os.getpid())
    ap.add_argument("--cells", type=int, nargs="+", default=[100000, 1000000])
    ap.add_argument("--models", nargs="+", default=None, help="default: every model of murvSolver -h")
    ap.add_argument("--steps", type=int, default=50)
    ap.add_argument("--tools", action="store_true")
    ap.add_argument("--ddp-porosity-one", action="store_true",
                    help="ddp with porosity 1 in every cell and edge (uniform laws)")
    ap.add_argument("--ddp-maps", nargs="+", choices=["bench", "footprint", "raster"], default=["bench"],
                    help="ddp's maps: the uniform laws, or the mapper's from footprints or a raster")
    ap.add_argument("--plain", type=float, nargs="?", const=600.0, default=None, metavar="SECONDS",
                    help="the flood over a dry plain of 500,000 cells with friction and limit_flux instead")
    a = ap.parse_args()
    bin_dir = os.path.abspath(a.bin)
    models = a.models or solver_models(bin_dir)
    if a.plain is not None:
        try:
            run_plain(bin_dir, a.work, models, a.plain)
        finally:
            shutil.rmtree(a.work, ignore_errors=True)
        return
    try:
        for n in a.cells:
            folder = os.path.join(a.work, "n%d" % n)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            nx, ny = make_study(folder, n)
            cells = nx * ny
            if a.tools:
                run_tools(bin_dir, folder, nx, ny, cells)
            else:
                subprocess.run([os.path.join(bin_dir, "murvConverter"), folder], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            print("%d cells; resident MB after each phase: %s" % (cells, " ".join(p for p, _ in PHASES)))
            runs = [(m, k) for m in models for k in (a.ddp_maps if m == "ddp" else ["bench"])]
            for model, kind in runs:
                if kind != "bench":
                    write_mapper_maps(bin_dir, folder, nx, ny, kind)
                write_solver_inputs(folder, model, nx, ny, a.steps, a.ddp_porosity_one, kind)
                name = model if kind == "bench" else "%s/%s" % (model, kind)
                run_solver(bin_dir, folder, cells, a.steps, name)
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
