#!/usr/bin/env python3
"""Processor time and peak memory of every program of the pipeline, and how they grow with the mesh.

usage: pipeline_bench.py [--bin BUILD/bin] [--before OTHER/bin] [--work FOLDER] [--cells N ...]
                         [--steps S] [--zone-test-cells N] [--thp-off] [--repeat R] [--only STAGE ...]

For each size (100,000, 1,000,000 and 5,000,000 cells by default) a grid of unit squares
(gen_mesh.py, quadrilaterals, walls all round) is converted, then each stage runs as a user runs
it:
  converter      murvConverter (no mesh log tables)
  zone20         murvZone, 20 overlapping rectangles over the domain, a Manning map
  zone1000       murvZone, one square zone per 1,000 cells, a Manning map
  sp_footprint   murvPorosityMapper, sp, one footprint per 10 cells (gen_buildings.py)
  sp_raster      murvPorosityMapper, sp, a raster of one pixel per cell (heights 0, 3 and 6 m)
  ddp_footprint  murvPorosityMapper, ddp, the footprints of sp_footprint
  solver         murvSolver, swes, a wet radial dam break, S steps (10 by default), two binary maps
  postprocess    murvPostProcess, maxima of those maps
For each stage it prints the processor time (user + system, from the process's rusage; the least
of --repeat runs), the peak resident memory per cell, the minor page faults, and the growth exponent k between consecutive sizes (time ~ cells^k;
1 is linear). Then the zone test: murvZone on --zone-test-cells cells (1,000,000 by default) with
16 large square zones (4 x 4) and with 1,600 small ones (40 x 40) covering the same area, and the
ratio of their times.

--before runs every stage with a second build too (first), and prints both figures.
--thp-off runs every program with transparent huge pages disabled for it (prctl
PR_SET_THP_DISABLE, inherited by the program), whatever the machine's setting and the program's
own advice. The machine's setting is printed first.
Work folders go to /dev/shm by default and are removed at the end; the 5 M-cell stage needs
about 2 GB of disk in the work folder and at most a few GB of memory per program.
"""
import argparse
import ctypes
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

STAGES = ["converter", "zone20", "zone1000", "sp_footprint", "sp_raster", "ddp_footprint", "solver", "postprocess"]

ZONE_HEAD = "Block1: zones list BEGIN (compulsory line)\n"
ZONE_TAIL = ("Block1: zones list END (compulsory line)\n"
             "Block2: default parameter value BEGIN (compulsory line)\nn 0.03\n"
             "Block2: default parameter value END (compulsory line)\n"
             "Block3: linking variable-zone BEGIN (compulsory line)\n%s"
             "Block3: linking variable-zone END (compulsory line)\n"
             "Block4: output file name BEGIN (compulsory line)\nfriction_manning_map.txt n\n"
             "Block4: output file name END (compulsory line)\n")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def thp_off():
    # PR_SET_THP_DISABLE: the process and what it executes get no transparent huge pages.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(41, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_THP_DISABLE)")


def run(cmd, no_thp=False, faults=None):
    """Runs cmd; returns (processor seconds, peak resident kB); appends its minor faults to faults."""
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=thp_off if no_thp else None)
    _, status, usage = os.wait4(proc.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s failed (exit %d)" % (" ".join(cmd), code))
    if faults is not None:
        faults.append(usage.ru_minflt)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def best_run(cmd, no_thp, repeat):
    """The least processor time of repeat runs, the peak memory and minor faults of that run."""
    best = None
    for _ in range(repeat):
        faults = []
        seconds, kb = run(cmd, no_thp, faults)
        if best is None or seconds < best[0]:
            best = (seconds, kb, faults[0])
    return best


def zone_file(rects):
    """rects: (name, x0, y0, x1, y1, n)."""
    lines = [ZONE_HEAD]
    links = []
    for name, x0, y0, x1, y1, n in rects:
        lines.append("%s P %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n" % (name, x0, y0, x1, y0, x1, y1, x0, y1))
        links.append("n %g %s\n" % (n, name))
    return "".join(lines) + ZONE_TAIL % "".join(links)


def grid_zones(nx, ny, zx, zy, overlap=0.0):
    """zx x zy rectangles tiling the nx x ny domain, each widened by overlap of its size."""
    rects = []
    w, h = nx / zx, ny / zy
    for j in range(zy):
        for i in range(zx):
            k = j * zx + i
            rects.append(("Z%d" % k, (i - overlap) * w, (j - overlap) * h, (i + 1 + overlap) * w,
                          (j + 1 + overlap) * h, 0.01 + 0.0001 * (k % 100)))
    return rects


def write_raster(path, nx, ny):
    """One pixel per unit square, rows by descending y; blocks of 3 x 3 pixels of 0, 3 or 6 m."""
    with open(path, "w", buffering=1 << 20) as f:
        f.write("x y z\n")
        for j in range(ny - 1, -1, -1):
            y = j + 0.5
            f.write("".join("%d.5 %.1f %d\n" % (i, y, 3 * (((i // 3) + (j // 3)) % 3)) for i in range(nx)))


def make_study(folder, n):
    out = subprocess.run([sys.executable, os.path.join(HERE, "gen_mesh.py"), str(n), "quad", folder],
                         check=True, capture_output=True, text=True).stdout
    words = out.split()
    nx, ny = int(words[1]), int(words[3])
    prim = os.path.join(folder, "primary_files")
    os.remove(os.path.join(prim, "bc.txt"))
    write(os.path.join(prim, "input.conv"), "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n")
    subprocess.run([sys.executable, os.path.join(HERE, "gen_buildings.py"), str(nx * ny // 10), str(nx), str(ny),
                    folder], check=True, capture_output=True)
    shutil.copy(os.path.join(prim, "buildings.txt"), os.path.join(folder, "footprints.txt"))
    write_raster(os.path.join(folder, "raster.txt"), nx, ny)
    return nx, ny


def solver_inputs(folder, nx, ny, steps):
    inp = os.path.join(folder, "input")
    dt = 0.002
    t_max = steps * dt
    write(os.path.join(inp, "input.solv"),
          "model_hyperb swes\nnum_scheme godunov\nt_0 0\nt_max %.17g\ndt_max %g\ncfl_max 0.9\nh_min 0.0001\n"
          "dt_map %.17g\ndt_time_series 1e9\nstore_flag default\noutput_format bin\nlog_write false\n"
          "model_friction none\n" % (t_max, dt, t_max / 2))
    write(os.path.join(inp, "hydro_boundary_time_series.txt"), "walls\n\n1\n\n-1\n\nq\n\n\n0 0\n")
    r2 = (0.25 * min(nx, ny)) ** 2
    cx, cy = 0.5 * nx, 0.5 * ny
    with open(os.path.join(inp, "initial_conditions_map.txt"), "w", buffering=1 << 20) as f:
        f.write("Unif\t0\n==== Default Param\nh\tq\tr\n0.5\t0\t0\n==== Distrib\n")
        for j in range(ny):
            dy2 = (j + 0.5 - cy) ** 2
            f.write("".join("2\t0\t0\n" if (i + 0.5 - cx) ** 2 + dy2 < r2 else "0.5\t0\t0\n" for i in range(nx)))
    write(os.path.join(inp, "input.postproc"),
          "compute_max 1\nfirst_submersion 0\nsubmersion_durations none\nh_min 0.01\ninput_format bin\n"
          "input_max resulthydro\n")


def stage_command(stage, bin_dir, folder, nx, ny):
    """Prepares the inputs of a stage; returns its command."""
    prim = os.path.join(folder, "primary_files")
    if stage == "converter":
        return [os.path.join(bin_dir, "murvConverter"), folder]
    if stage in ("zone20", "zone1000"):
        if stage == "zone20":
            rects = grid_zones(nx, ny, 5, 4, overlap=0.1)
        else:
            side = max(1, int(round(math.sqrt(nx * ny / 1000.0))))
            rects = grid_zones(nx, ny, max(1, nx // side), max(1, ny // side))
        write(os.path.join(prim, "input.zone"), zone_file(rects))
        return [os.path.join(bin_dir, "murvZone"), folder]
    if stage in ("sp_footprint", "ddp_footprint", "sp_raster"):
        model, kind = stage.split("_")
        source = os.path.join(folder, "raster.txt" if kind == "raster" else "footprints.txt")
        shutil.copy(source, os.path.join(prim, "buildings.txt"))
        write(os.path.join(prim, "input.pmap"), "model %s\ninput %s\n" % (model, kind))
        return [os.path.join(bin_dir, "murvPorosityMapper"), folder]
    if stage == "solver":
        return [os.path.join(bin_dir, "murvSolver"), folder]
    if stage == "postprocess":
        return [os.path.join(bin_dir, "murvPostProcess"), folder]
    raise ValueError(stage)


def exponent(t0, t1, n0, n1):
    if t0 <= 0 or t1 <= 0:
        return float("nan")
    return math.log(t1 / t0) / math.log(n1 / n0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    ap.add_argument("--before", default=None, help="a second build's bin folder, run first")
    ap.add_argument("--work", default="/dev/shm/murv_pipeline_bench_%d" % os.getpid())
    ap.add_argument("--cells", type=int, nargs="+", default=[100000, 1000000, 5000000])
    ap.add_argument("--steps", type=int, default=10)
    ap.add_argument("--zone-test-cells", type=int, default=1000000, help="0 leaves the zone test out")
    ap.add_argument("--thp-off", action="store_true")
    ap.add_argument("--repeat", type=int, default=1, help="runs per figure, the least time kept")
    ap.add_argument("--only", nargs="+", choices=STAGES, default=None)
    a = ap.parse_args()
    builds = [("after", os.path.abspath(a.bin))]
    if a.before:
        builds.insert(0, ("before", os.path.abspath(a.before)))
    stages = a.only or STAGES
    try:
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as f:
            print("transparent huge pages: %s%s" % (f.read().strip(), ", disabled per process" if a.thp_off else ""))
    except OSError:
        pass
    results = {}  # (build, stage) -> [(cells, seconds, kB)]
    try:
        for n in a.cells:
            folder = os.path.join(a.work, "n%d" % n)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            nx, ny = make_study(folder, n)
            cells = nx * ny
            print("%d cells (%d x %d squares)" % (cells, nx, ny), flush=True)
            # Every later stage reads the converted mesh.
            run([os.path.join(builds[-1][1], "murvConverter"), folder])
            solver_inputs(folder, nx, ny, a.steps)
            for stage in stages:
                for build, bin_dir in builds:
                    cmd = stage_command(stage, bin_dir, folder, nx, ny)
                    if stage == "postprocess" and not os.path.exists(os.path.join(folder, "output",
                                                                                  "ResultHydro.bin")):
                        run([os.path.join(bin_dir, "murvSolver"), folder])
                    seconds, kb, faults = best_run(cmd, a.thp_off, a.repeat)
                    results.setdefault((build, stage), []).append((cells, seconds, kb))
                    print("  %-14s %-6s %8.2f s  %6.0f B/cell  %8d minor faults" %
                          (stage, build, seconds, kb * 1024.0 / cells, faults), flush=True)
            shutil.rmtree(folder, ignore_errors=True)

        if len(a.cells) > 1:
            print("\nprocessor time (s) and growth exponent k between sizes")
            print("  %-14s %-6s %s" % ("stage", "build", "  ".join("%10d" % c for c in a.cells)))
            for stage in stages:
                for build, _ in builds:
                    rows = results.get((build, stage), [])
                    times = "  ".join("%10.2f" % s for _, s, _ in rows)
                    ks = "  ".join("k %.2f" % exponent(rows[i][1], rows[i + 1][1], rows[i][0], rows[i + 1][0])
                                   for i in range(len(rows) - 1))
                    mem = " ".join("%.0f" % (kb * 1024.0 / c) for c, _, kb in rows)
                    print("  %-14s %-6s %s   %s   B/cell %s" % (stage, build, times, ks, mem))

        if a.zone_test_cells:
            folder = os.path.join(a.work, "zone_test")
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            out = subprocess.run([sys.executable, os.path.join(HERE, "gen_mesh.py"), str(a.zone_test_cells), "quad",
                                  folder], check=True, capture_output=True, text=True).stdout
            nx, ny = int(out.split()[1]), int(out.split()[3])
            os.remove(os.path.join(folder, "primary_files", "bc.txt"))
            write(os.path.join(folder, "primary_files", "input.conv"),
                  "mesh_file mesh.2dm\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n")
            run([os.path.join(builds[-1][1], "murvConverter"), folder])
            print("\nzone test, %d cells: 16 large zones against 1,600 small ones over the same area" % (nx * ny))
            for build, bin_dir in builds:
                times = {}
                for count in (4, 40):
                    write(os.path.join(folder, "primary_files", "input.zone"),
                          zone_file(grid_zones(nx, ny, count, count)))
                    times[count] = best_run([os.path.join(bin_dir, "murvZone"), folder], a.thp_off,
                                            max(2, a.repeat))[0]
                print("  %-6s 16 zones %6.2f s, 1600 zones %6.2f s, ratio %.2f" %
                      (build, times[4], times[40], times[40] / times[4]), flush=True)
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
