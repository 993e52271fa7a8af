#!/usr/bin/env bash
# Runs the example studies and the solver fixtures of tests/data, each under several option
# variants, with the programs of two builds, and compares every file they write (results,
# series, log tables; the console logs without their timing, clock and progress lines). The studies of
# tests/data/studies, which carry maps for every model, run under every model the solver of the
# second build lists in its help.
# Use: bash scripts/compare_outputs.sh <reference build folder> <build folder> [work folder]
# Prints one line per differing run and ends with exit code 1 when any file differs.
set -uo pipefail
cd "$(dirname "$0")/.."
REF=$(cd "$1" && pwd)
NEW=$(cd "$2" && pwd)
WORK=${3:-$(mktemp -d)}
mkdir -p "$WORK"
. scripts/solver_models.sh
models=$(solver_models "$NEW/bin")
[ -n "$models" ] || { echo "no models in the help of $NEW/bin/murvSolver" >&2; exit 1; }

# a case is a folder, or a study folder and the model it runs under (folder:model)
cases="examples/dambreak examples/dambreak_buildings tests/data/swes/channel tests/data/options/channel
tests/data/options/drydambreak tests/data/options/rainbox tests/data/frame/run tests/data/postprocess/solved"
for s in drychannel flatchannel lake; do
  for m in $models; do cases="$cases tests/data/studies/$s:$m"; done
done
# key=value edits of input.solv; "-" runs the case as it is
variants="-
num_scheme=godunov
num_scheme=muscl_evr
div_corr=limit_flux
div_corr=limit_timestep
num_scheme=muscl_evr,div_corr=limit_flux
num_scheme=muscl_evr,div_corr=limit_timestep
store_flag=all,output_format=all
model_momentum_diffusion=active
model_friction=none
dt_map=-1"

setKey() {  # file key value: replace the key's line or append it
  if grep -q "^$2[[:space:]]" "$1"; then sed -i "s/^$2[[:space:]].*/$2 $3/" "$1"; else echo "$2 $3" >>"$1"; fi
}

# The run parameters and boundary series of a study of tests/data/studies under a model:
# an inflow held at a depth (the channels), walls all round (the lake).
writeStudyInput() {  # run folder study model
  local d=$1 study=$2 model=$3
  printf 'model_hyperb %s\nnum_scheme godunov\nt_max 4.0\ndt_map 1.0\ndt_time_series 0.5\ncfl_max 0.9\nh_min 0.0001\nstore_flag default\noutput_format txt\nn_decimal 15\nforce_boundary_phi_gamma 1\n' \
    "$model" >"$d/input/input.solv"
  local f="$d/input/hydro_boundary_time_series.txt"
  case $study in
    drychannel) printf 'Boundary conditions\n\n3\ncodes\n-1 -2 -3\ntypes\nq q h\n\ntime wall far in\n0 0 0 0.3\n1000 0 0 0.3\n' >"$f" ;;
    flatchannel) printf 'Boundary conditions\n\n2\ncodes\n-1 -3\ntypes\nq h\n\ntime wall in\n0 0 0.2\n1000 0 0.2\n' >"$f" ;;
  esac
}

runStudy() {  # build folder run folder
  local b=$1 d=$2
  [ -f "$d/primary_files/input.conv" ] && "$b/bin/murvConverter" "$d" >/dev/null 2>&1
  [ -f "$d/primary_files/input.zone" ] && "$b/bin/murvZone" "$d" >/dev/null 2>&1
  [ -f "$d/primary_files/input.pmap" ] && "$b/bin/murvPorosityMapper" "$d" >/dev/null 2>&1
  "$b/bin/murvSolver" "$d" >"$d/stdout.txt" 2>&1
  echo "exit $?" >>"$d/stdout.txt"
  # the console log carries clock readings: compare it without them
  for f in "$d"/log/console_*.log; do
    [ -f "$f" ] && grep -v -e "clock time" -e "time  *= " -e " - [A-Za-z. ]* = " -e "Running version" -e "Command line" "$f" >"$f.cmp" && rm "$f"
  done
  # the progress lines tell the pace of the computer: compared without them, in either form (the
  # pieces "\r  ----> calling storeResult... (t)" of earlier builds, the lines "  ----> t = ...")
  sed -i -e 's/\r  ----> calling [A-Za-z]* ([^)]*) *//g' -e 's/\r/\n/g' "$d/stdout.txt"
  grep -v -e "clock time" -e "time  *= " -e " - [A-Za-z. ]* = " -e "Command line" -e "^  ----> t = " "$d/stdout.txt" >"$d/stdout.cmp"; rm "$d/stdout.txt"
}

fail=0
n=0
for cm in $cases; do
  c=${cm%%:*}
  model=""
  [ "$c" != "$cm" ] && model=${cm#*:}
  while read -r v; do
    n=$((n + 1))
    for side in ref new; do
      # both runs use the same folder name, which the logs print
      d="$WORK/run"
      rm -rf "$d"; mkdir -p "$d"; cp -r "$c"/. "$d"/
      [ -n "$model" ] && writeStudyInput "$d" "$(basename "$c")" "$model"
      if [ "$v" != "-" ]; then
        IFS=, read -ra kvs <<<"$v"
        for kv in "${kvs[@]}"; do setKey "$d/input/input.solv" "${kv%%=*}" "${kv#*=}"; done
      fi
      if [ $side = ref ]; then runStudy "$REF" "$d"; else runStudy "$NEW" "$d"; fi
      mkdir -p "$WORK/$n"; rm -rf "$WORK/$n/$side"; mv "$d" "$WORK/$n/$side"
    done
    if ! diff -r -q "$WORK/$n/ref" "$WORK/$n/new" >/dev/null; then
      echo "DIFFERS: $cm [$v] ($WORK/$n)"
      fail=1
    fi
  done <<<"$variants"
done
echo "$n runs compared"
exit $fail
