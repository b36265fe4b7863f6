#!/usr/bin/env bash
# The dump of a large model: `vortig model.ogf > /dev/null` against the same
# dump with its vertex lines printed by printf (ogf_dump_printf), on a
# version 4 model of 1,000,000 Vertex64 vertices and 3,000,000 indices.
# Prints the median wall time of RUNS runs of each (default 7), the ratio,
# and vortig's peak memory next to the largest chunk's payload.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCH=ON -DBUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vortig ogf_dump_printf ogf_make_bench_model >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
model="$work/model.ogf"
"$build/bench/ogf_make_bench_model" "$model"

# Median wall seconds of $runs runs of the command, after one warm-up run.
median_wall() {
  "$@" >/dev/null 2>&1
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN {print e - s}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{t[NR]=$1} END {printf "%.3f", t[int((NR+1)/2)]}'
}

"$build/apps/vortig" "$model" >"$work/fast.txt"
"$build/bench/ogf_dump_printf" "$model" >"$work/printf.txt"
cmp -s "$work/fast.txt" "$work/printf.txt" || { echo "the two dumps differ" >&2; exit 1; }

a=$(median_wall "$build/apps/vortig" "$model")
b=$(median_wall "$build/bench/ogf_dump_printf" "$model")
printf 'dump  vortig %ss  printf %ss  printf / vortig %.2f\n' "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print b / a}')"
peak_kib=$(/usr/bin/time -f '%M' "$build/apps/vortig" "$model" 2>&1 >/dev/null | tail -n 1)
printf 'peak  vortig %.1f MiB; largest payload %.1f MiB\n' "$(awk -v k="$peak_kib" 'BEGIN {print k / 1024}')" \
  "$(awk 'BEGIN {print 64000008 / 1048576}')"
