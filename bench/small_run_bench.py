#!/usr/bin/env python3
"""Where a small run's time goes: the clock, the series and the system.

usage: small_run_bench.py [--bin BUILD/bin] [--before OTHER/bin] [--steps S] [--runs R] [--work FOLDER]

A 40 x 40 grid of unit squares (gen_mesh.py quad: inflow at the west end, code -3, critical
outflow at the east end, code -2, walls elsewhere), the shallow-water model, Godunov, Manning
friction, a 1 m reservoir over the western third released over 0.2 m, a fixed step of 0.01 s
(20,000 steps by default), the boundary and probe series (three probes) stored at every step,
maps only at the start and the end. murvSolver runs on a terminal (a pseudo-terminal), as a user
runs it, its console read and dropped. For each build it prints the best of R runs (3 by
default) of murvSolver's wall, user and system time (the system share of the CPU time), then,
from one more run under `strace -c -f`, the number of clock_gettime and write calls. With
--before both builds are measured, interleaved, and printed before -> after.
"""
import argparse
import os
import pty
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def make_study(folder, bin_dir, steps):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_mesh.py"), "1600", "quad", folder], check=True,
                   capture_output=True)
    write(os.path.join(folder, "primary_files", "input.conv"),
          "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 1\nwrite_logs 0\n")
    subprocess.run([os.path.join(bin_dir, "murvConverter"), folder], check=True, capture_output=True)
    inp = os.path.join(folder, "input")
    dt = 0.01
    write(os.path.join(inp, "input.solv"),
          "model_hyperb swes\nnum_scheme godunov\nmodel_friction manning\nt_0 0\nt_max %.17g\ndt_max %g\n"
          "cfl_max 0.9\nh_min 0.0001\ndt_map 1e9\ndt_time_series 0.005\nstore_flag default\n"
          "output_format bin\nlog_write false\n" % (steps * dt, dt))
    write(os.path.join(inp, "hydro_boundary_time_series.txt"),
          "Boundary conditions\nnumber of conditions\n3\ncodes\n-1 -2 -3\ntypes\nq fr q\ntime series\n"
          "time wall outflow inflow\n0 0 1 0.1\n1e6 0 1 0.1\n")
    write(os.path.join(inp, "friction_manning_map.txt"), "Unif 1\n\nn_1 n_2 alpha\n0.03 0.03 0\n")
    rows = ["Unif\t0\n==== Default Param\nh\tq\tr\n0.2\t0\t0\n==== Distrib\n"]
    for j in range(40):
        for i in range(40):
            rows.append("1 0 0\n" if i < 13 else "0.2 0 0\n")
    write(os.path.join(inp, "initial_conditions_map.txt"), "".join(rows))
    write(os.path.join(inp, "probe_locations.txt"), "x y name\n5.5 20.5 West\n20.5 20.5 Middle\n35.5 20.5 East\n")


def on_terminal(cmd):
    """Runs cmd on a pseudo-terminal, reading its console; returns (wall s, exit code, rusage)."""
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execvp(cmd[0], cmd)
        finally:
            os._exit(127)
    while True:
        try:
            if not os.read(fd, 1 << 16):
                break
        except OSError:  # the terminal closed with the process
            break
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status), usage


def timed_run(bin_dir, folder):
    """Wall, user and system seconds of one murvSolver run."""
    wall, code, usage = on_terminal([os.path.join(bin_dir, "murvSolver"), folder])
    if code != 0:
        sys.exit("murvSolver failed on %s" % folder)
    return wall, usage.ru_utime, usage.ru_stime


def syscall_counts(bin_dir, folder):
    """clock_gettime and write calls of one run, from strace -c -f (None without strace)."""
    if shutil.which("strace") is None:
        return None
    report = folder + ".strace"
    on_terminal(["strace", "-c", "-f", "-o", report, os.path.join(bin_dir, "murvSolver"), folder])
    counts = {"clock_gettime": 0, "write": 0}
    with open(report) as f:
        for line in f:
            words = line.split()
            if len(words) >= 5 and words[-1] in counts and re.match(r"^[\d.]+$", words[0]):
                counts[words[-1]] = int(words[3])
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    ap.add_argument("--before", default=None, help="bin folder of the build to compare with")
    ap.add_argument("--steps", type=int, default=20000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default="/dev/shm/murv_small_run_bench_%d" % os.getpid())
    a = ap.parse_args()
    builds = [("after", os.path.abspath(a.bin))]
    if a.before:
        builds.insert(0, ("before", os.path.abspath(a.before)))
    try:
        folders = {}
        for name, bin_dir in builds:
            folders[name] = os.path.join(a.work, name)
            make_study(folders[name], bin_dir, a.steps)
        best = {name: None for name, _ in builds}
        for _ in range(a.runs):
            for name, bin_dir in builds:
                run = timed_run(bin_dir, folders[name])
                if best[name] is None or run[0] < best[name][0]:
                    best[name] = run
        counts = {name: syscall_counts(bin_dir, folders[name]) for name, bin_dir in builds}
        print("40 x 40 squares, %d steps, series at every step; best of %d runs" % (a.steps, a.runs))
        for name, _ in builds:
            wall, user, system = best[name]
            line = "  %-6s wall %6.3f s  user %6.3f s  system %6.3f s (%4.1f %% of CPU)" % (
                name, wall, user, system, 100.0 * system / max(user + system, 1e-9))
            if counts[name] is not None:
                line += "  clock_gettime %7d  write %7d" % (counts[name]["clock_gettime"], counts[name]["write"])
            print(line)
        if a.before:
            b, f = best["before"], best["after"]
            print("  before -> after: wall %.3f -> %.3f s, system %.1f -> %.1f %% of CPU" %
                  (b[0], f[0], 100.0 * b[2] / max(b[1] + b[2], 1e-9), 100.0 * f[2] / max(f[1] + f[2], 1e-9)))
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
