#!/usr/bin/env bash
# Builds the MURV programs and runs the example studies of examples/ (or the one named:
# examples/<study>) from their primary files to their results, each in a copy under build/example/.
# The test suite is not built here: scripts/test.sh builds and runs it.
set -uo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  studies=("$1")
else
  studies=(dambreak dambreak_buildings)
fi
# The programs need a C++17 compiler, cmake and make alone; GoogleTest, clang and clang-format
# serve the test suite (scripts/test.sh).
bash scripts/install_deps.sh build || exit 1
# A tree that builds the test suite already (a developer's) keeps it; any other is configured
# without it, so that no GoogleTest is looked for.
if ! grep -qx 'MURV_BUILD_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null ||
  ! cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMURV_BUILD_TESTS=OFF >/dev/null || exit 1
fi
cmake --build build -j "$(nproc)" --target murvConverter murvZone murvPorosityMapper murvSolver murvPostProcess || exit 1

step() {
  local program=$1
  if [ ! -x "build/bin/$program" ]; then
    echo "== $program: not part of this build yet, step skipped"
    return 0
  fi
  echo "== $program $run"
  "build/bin/$program" "$run"
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "== $program stopped with exit code $rc: the example study ends here (see $run/log/)" >&2
    exit $rc
  fi
}

run_study() {
  local study=$1
  local src="examples/$study"
  run="build/example/$study"
  if [ ! -d "$src" ]; then
    echo "No example study at $src" >&2
    exit 1
  fi
  rm -rf "$run"
  mkdir -p "$(dirname "$run")"
  cp -r "$src" "$run"
  [ -f "$run/primary_files/input.conv" ] && step murvConverter
  [ -f "$run/primary_files/input.zone" ] && step murvZone
  [ -f "$run/primary_files/input.pmap" ] && step murvPorosityMapper
  if [ ! -f "$run/input/input.solv" ]; then
    echo "== No input\\input.solv in $study: the study ends with its maps in $run/input/"
    return 0
  fi
  step murvSolver
  [ -f "$run/input/input.postproc" ] && step murvPostProcess
  echo "== Example study $study complete; results in $run/output/"
}

for study in "${studies[@]}"; do
  run_study "$study"
done
