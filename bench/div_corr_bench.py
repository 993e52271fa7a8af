#!/usr/bin/env python3
"""What div_corr limit_flux costs against none, on mostly dry meshes and under rain on slopes.

usage: div_corr_bench.py --bin BUILD/bin [--rounds R] [--models M ...] [--cases plain grid rain]
                         [--plain-hours H] [--side N] [--steps S] [--rain-cell C] [--rain-hours H]
                         [--callgrind-side N] [--callgrind-steps S] [--no-callgrind]

Per model (swes by default) and case it prints the processor time of the time loop (the solver's
"Total clock time", best of R rounds) with div_corr none and with limit_flux, their ratio, and
limit_flux's own share of its run ("Div. corr."):
- plain: plain_bench.py's breach over a flat dry plain (2 km x 1 km of 5 m squares, 80,000
  cells, a few per cent of them wet after the first hour, H hours);
- grid: dry_bench.py's grid of N x N unit squares, S steps of 0.002 s, all wet ("wet") and a
  column on 1 % of it ("dry"), each with none and limit_flux; and for each correction the ratio
  of the dry step to the wet one; then, where valgrind is installed, the instructions of the time
  loop (callgrind) on a smaller grid (100 x 100, 20 steps), wet and dry, and their ratio;
- rain: the tilted V-catchment of vcatchment.py under rain, on squares of C m (20), H hours (1):
  every cell a film draining into the next (none of which gives more than it holds: limit_flux
  limits nothing, and costs its pass over the step's cells).
The runs of a build are interleaved over the rounds. Work folders go to /dev/shm.
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dry_bench as db  # noqa: E402
import loop_bench as lb  # noqa: E402
import plain_bench as pb  # noqa: E402
import vcatchment as vc  # noqa: E402


def set_keys(folder, keys):
    path = os.path.join(folder, "input", "input.solv")
    with open(path) as f:
        lines = [line for line in f.read().splitlines() if line.split()[:1] not in [[k] for k in keys]]
    with open(path, "w") as f:
        f.write("\n".join(lines + ["%s %s" % kv for kv in keys.items()]) + "\n")


def clocks(bin_dir, folder):
    """Total clock time and Div. corr. time (s) of a run, None when it is refused."""
    p = subprocess.run([os.path.join(bin_dir, "murvSolver"), folder], capture_output=True, text=True)
    if p.returncode != 0:
        return None
    total = corr = None
    for line in p.stderr.splitlines():
        if "Total clock time" in line:
            total = float(line.split("=")[1].split()[0])
        elif "Div. corr." in line:
            corr = float(line.split("=")[1].split()[0])
    return (total, corr) if total is not None else None


def best(bin_dir, folder, variants, rounds):
    """The best (total, div. corr.) of each variant (input.solv keys) over the rounds, interleaved."""
    runs = [[] for _ in variants]
    for _ in range(rounds):
        for k, keys in enumerate(variants):
            set_keys(folder, keys)
            r = clocks(bin_dir, folder)
            if r is not None:
                runs[k].append(r)
    return [min(r) if r else None for r in runs]


NONE = {"div_corr": "none"}
FLUX = {"div_corr": "limit_flux"}


def line(name, none, flux):
    if none is None or flux is None:
        return "  %-28s refused" % name
    return "  %-28s none %8.3f s   limit_flux %8.3f s (div. corr. %4.1f %%)   ratio %.3f" % (
        name, none[0], flux[0], 100.0 * flux[1] / flux[0], flux[0] / none[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", default="/dev/shm/murv_div_corr_bench_%d" % os.getpid())
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--models", nargs="+", default=["swes"])
    ap.add_argument("--cases", nargs="+", default=["plain", "grid", "rain"])
    ap.add_argument("--plain-hours", type=float, default=1.0)
    ap.add_argument("--side", type=int, default=300)
    ap.add_argument("--steps", type=int, default=200)
    ap.add_argument("--rain-cell", type=float, default=20.0)
    ap.add_argument("--rain-hours", type=float, default=1.0)
    ap.add_argument("--callgrind-side", type=int, default=100)
    ap.add_argument("--callgrind-steps", type=int, default=20)
    ap.add_argument("--no-callgrind", action="store_true")
    a = ap.parse_args()
    b = os.path.abspath(a.bin)
    conv = os.path.join(b, "murvConverter")
    print("build: %s; processor time of the time loop, best of %d rounds" % (b, a.rounds))
    try:
        for model in a.models:
            if "plain" in a.cases:
                folder = os.path.join(a.work, "plain")
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                cells = pb.make_plain(folder, 5.0)
                subprocess.run([conv, folder], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                pb.write_inputs(folder, model, a.plain_hours)
                none, flux = best(b, folder, [NONE, FLUX], a.rounds)
                print(line("%s plain, %d cells, %g h" % (model, cells, a.plain_hours), none, flux), flush=True)
                shutil.rmtree(folder, ignore_errors=True)
            if "grid" in a.cases:
                os.makedirs(a.work, exist_ok=True)
                folder, nx, ny = lb.study(a.work, a.side * a.side)
                subprocess.run([conv, folder], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                got = {}
                for case in ("wet", "dry"):
                    db.prepare(folder, case, model, "godunov", nx, ny, a.steps)
                    got[case] = best(b, folder, [NONE, FLUX], a.rounds)
                    print(line("%s grid %s, %d cells" % (model, case, nx * ny), *got[case]), flush=True)
                if all(x is not None for case in got.values() for x in case):
                    print("  %-28s none %.3f   limit_flux %.3f" %
                          ("%s grid dry step / wet step" % model, got["dry"][0][0] / got["wet"][0][0],
                           got["dry"][1][0] / got["wet"][1][0]), flush=True)
                shutil.rmtree(folder, ignore_errors=True)
                if not a.no_callgrind and shutil.which("valgrind") is not None:
                    # the steadier figure on a loaded machine: instructions of the time loop
                    folder, nx, ny = lb.study(a.work, a.callgrind_side * a.callgrind_side)
                    subprocess.run([conv, folder], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    for case in ("wet", "dry"):
                        db.prepare(folder, case, model, "godunov", nx, ny, a.callgrind_steps)
                        counts = []
                        for keys in (NONE, FLUX):
                            set_keys(folder, keys)
                            counts.append(lb.callgrind_instructions(b, folder, a.work))
                        name = "%s grid %s, %d cells, %d steps" % (model, case, nx * ny, a.callgrind_steps)
                        if None in counts:
                            print("  %-28s refused" % name)
                        else:
                            print("  %-28s callgrind: none %d   limit_flux %d instructions   ratio %.3f" %
                                  (name, counts[0], counts[1], counts[1] / counts[0]), flush=True)
                    shutil.rmtree(folder, ignore_errors=True)
            if "rain" in a.cases:
                folder = os.path.join(a.work, "rain")
                shutil.rmtree(folder, ignore_errors=True)
                cells = vc.make(folder, a.rain_cell, model, t_max=3600.0 * a.rain_hours)
                subprocess.run([conv, folder], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                none, flux = best(b, folder, [NONE, FLUX], a.rounds)
                print(line("%s rain, %d cells, %g h" % (model, cells, a.rain_hours), none, flux), flush=True)
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
