#!/usr/bin/env bash
# The dump of a large model: `vortig model.ogf > /dev/null` against the same
# dump with its vertex lines printed by printf (ogf_dump_printf), on a
# version 4 model of 1,000,000 Vertex64 vertices and 3,000,000 indices.
# Prints the median wall time of RUNS runs of each (default 7), the ratio,
# and vortig's peak memory next to the largest chunk's payload.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-7}
bench_build RelWithDebInfo vortig ogf_dump_printf ogf_make_bench_model
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
model="$work/model.ogf"
"$build/bench/ogf_make_bench_model" "$model"

"$build/apps/vortig" "$model" >"$work/fast.txt"
"$build/bench/ogf_dump_printf" "$model" >"$work/printf.txt"
cmp -s "$work/fast.txt" "$work/printf.txt" || { echo "the two dumps differ" >&2; exit 1; }

a=$(median_wall "$build/apps/vortig" "$model")
b=$(median_wall "$build/bench/ogf_dump_printf" "$model")
printf 'dump  vortig %ss  printf %ss  printf / vortig %s\n' "$a" "$b" "$(ratio "$b" "$a")"
peak=$(peak_kib "$build/apps/vortig" "$model")
printf 'peak  vortig %.1f MiB; largest payload %.1f MiB\n' "$(awk -v k="$peak" 'BEGIN {print k / 1024}')" \
  "$(awk 'BEGIN {print 64000008 / 1048576}')"
