#!/bin/sh
# Converter and geometry-reader benchmark on structured triangle meshes of 100k and 1M cells.
# usage: bench/mesh_bench.sh [build folder]   (default: build)
# Prints wall time, CPU time and peak memory of murvConverter, then the time of mvMesh::build.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bin=$build/bin
work=$(mktemp -d "${TMPDIR:-/tmp}/murv_mesh_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for n in 100000 1000000; do
  sim=$work/tri_$n
  python3 "$here/gen_mesh.py" "$n" tri "$sim"
  for logs in 0 1; do
    sed -i "s/^write_logs .*/write_logs $logs/" "$sim/primary_files/input.conv"
    /usr/bin/time -v "$bin/murvConverter" "$sim" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt"; exit 1; }
    wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
    user=$(grep 'User time' "$work/time.txt" | awk '{print $NF}')
    sys=$(grep 'System time' "$work/time.txt" | awk '{print $NF}')
    rss=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
    echo "murvConverter $n cells (write_logs $logs): wall $wall, user ${user}s, sys ${sys}s, peak ${rss} kB"
  done
  /usr/bin/time -v "$bin/mesh_build_bench" "$sim" 2>"$work/time.txt"
  echo "  mesh_build_bench peak $(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}') kB"
done
