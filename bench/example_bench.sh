#!/usr/bin/env bash
# The first example as a newcomer runs it: a fresh clone of this repository (its committed state)
# in a temporary folder, then scripts/run_example.sh, which builds the programs and runs the
# example studies. Prints the wall and processor time of the whole command. The compiler cache is
# off, so the build is the one a fresh machine does. Use: bash bench/example_bench.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/murv_example_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$repo" "$work/murv"
cd "$work/murv"
start=$(date +%s.%N)
CCACHE_DISABLE=1 /usr/bin/time -f "%U %S" -o "$work/times" bash scripts/run_example.sh >"$work/log" 2>&1 ||
  { tail -20 "$work/log"; exit 1; }
end=$(date +%s.%N)
read -r user sys <"$work/times"
printf 'fresh clone -> example studies run: %.1f s wall, %.1f s user, %.1f s system (%d cores)\n' \
  "$(echo "$end - $start" | bc)" "$user" "$sys" "$(nproc)"
