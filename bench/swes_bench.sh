#!/bin/sh
# Wet dam break of every flow model of the solver (its help: the shallow-water, local-inertia,
# single- and dual-integral-porosity and depth-dependent porosity models) on generated triangle
# meshes of 100,000 and 1,000,000 cells, with each scheme the model computes (Godunov and
# MUSCL-EVR), without and with Manning friction, storage off. Run from the repository root on a
# Release build: sh bench/swes_bench.sh [build folder] [work folder] [steps]
set -e
. scripts/solver_models.sh
BUILD=${1:-build}
WORK=${2:-/dev/shm/murv_swes_bench}
STEPS=${3:-50}
for n in 100000 1000000; do
  dir="$WORK/n$n"
  rm -rf "$dir"
  mkdir -p "$dir"
  python3 bench/gen_mesh.py "$n" tri "$dir" >/dev/null
  "$BUILD/bin/murvConverter" "$dir" >/dev/null 2>&1
  for scheme in godunov muscl_evr; do
    for friction in none manning; do
      for model in $(solver_models "$BUILD/bin" "$scheme"); do
        "$BUILD/bin/bench_swes_bench" "$dir" "$STEPS" "$scheme" "$friction" "$model" 2>/dev/null | tail -1
      done
    done
  done
done
rm -rf "$WORK"
