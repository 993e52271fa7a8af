#!/usr/bin/env bash
# Post-processing benchmark: maxima from a binary result file of CELLS cells x 7 values x
# RECORDS records (1,000,000 x 7 x 50 = 2.8 GB by default), against a plain sequential read of
# the same file, with the file in the page cache (hot) and dropped from it (cold).
#   bench/postprocess.sh [build-dir] [cells] [records]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cells="${2:-1000000}"
records="${3:-50}"
bytes_needed=$(( cells * 7 * 8 * records + cells * 100 ))

# The study goes under $TMPDIR (/tmp when unset): point it at a disk with room for the file.
study="$(mktemp -d -t murv_bench_post.XXXXXX)"
trap 'rm -rf "$study"' EXIT
df -h "$study"
avail=$(df --output=avail -B1 "$study" | tail -1)
if (( avail < bytes_needed * 2 )); then
  echo "not enough free space under $study for $bytes_needed bytes (set TMPDIR to a larger disk)" >&2
  exit 1
fi

cmake --build "$build" --target murvPostProcess -j3 >/dev/null

gen="$build/bin/bench_postprocess_results"
if ! cmake --build "$build" --target bench_postprocess_results -j3 >/dev/null 2>&1; then
  # Without the bench target, the generator needs the common library only.
  gen="$study/generator"
  c++ -O2 -std=c++17 -I"$root/src" "$root/bench/postprocess_results.cpp" "$build/libmurv_common.a" -o "$gen"
fi
"$gen" "$study" "$cells" "$records"
file="$study/output/ResultHydro.bin"
# The file just written is still being flushed: measured reads would compete with that.
sync "$file"
size=$(stat -c %s "$file")
mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1e6 }')
echo "binary result file: $mb MB ($cells cells x 7 values x $records records)"

rate() { awk -v s="$size" -v t="$1" 'BEGIN { printf "%.0f", s / 1e6 / t }'; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'; }
drop() { dd if="$file" iflag=nocache count=0 status=none; }

for mode in hot cold hot cold; do
  [[ $mode == hot ]] && cat "$file" >/dev/null || drop
  t_read=$(seconds cat "$file")
  [[ $mode == hot ]] || drop
  /usr/bin/time -f "%e %M" -o "$study/time.txt" "$build/bin/murvPostProcess" "$study" >/dev/null 2>&1
  t_post=$(tail -1 "$study/time.txt")
  elapsed=${t_post% *}
  rss_kb=${t_post#* }
  echo "$mode: plain read (cat) $(rate "$t_read") MB/s ($t_read s); murvPostProcess maxima $(rate "$elapsed") MB/s ($elapsed s), peak memory $(( rss_kb / 1024 )) MB"
done
test -s "$study/output/ResultHydro_Max.txt" && test -s "$study/output/ResultHydro_DateOfMax.txt"
