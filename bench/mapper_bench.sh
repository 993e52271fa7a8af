#!/bin/sh
# Porosity mapper benchmark: a structured triangle mesh of 1,000,000 cells (gen_mesh.py) with
# 100,000 building footprints (gen_buildings.py), mapped for every model the mapper writes maps
# for (the SP, DIP and DDP models; the solver's help lists them).
# usage: bench/mapper_bench.sh [build folder] [cells] [footprints]
# Prints wall time, CPU time and peak memory of each whole murvPorosityMapper run (reading
# the mesh and the buildings included).
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/solver_models.sh"
build=${1:-$here/../build}
cells=${2:-1000000}
footprints=${3:-100000}
bin=$build/bin
work=$(mktemp -d /tmp/murv_mapper_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
sim=$work/sim
python3 "$here/gen_mesh.py" "$cells" tri "$sim"
sed -i "s/^write_logs .*/write_logs 0/" "$sim/primary_files/input.conv"
"$bin/murvConverter" "$sim" >/dev/null 2>&1
# The generated mesh is a grid of unit squares; the buildings cover it.
nx=$(awk '/^ND/ {if ($3 > x) x = $3; if ($4 > y) y = $4} END {printf "%d %d", x, y}' "$sim/primary_files/mesh.2dm")
python3 "$here/gen_buildings.py" "$footprints" $nx "$sim"
echo "mesh: $cells cells (domain $nx m), $footprints footprints"
for model in $(solver_models "$bin" porosity_maps); do
  printf 'model %s\ninput footprint\n' "$model" >"$sim/primary_files/input.pmap"
  /usr/bin/time -v "$bin/murvPorosityMapper" "$sim" >/dev/null 2>"$work/time.txt" || { tail -5 "$work/time.txt"; exit 1; }
  wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
  user=$(grep 'User time' "$work/time.txt" | awk '{print $NF}')
  rss=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
  warn=$(grep -o 'ran with  [0-9]*  warning' "$sim/log/console_PorosityMapper.log" | awk '{print $3}')
  echo "murvPorosityMapper $model: wall $wall, user ${user}s, peak ${rss} kB, $warn warning(s)"
done
