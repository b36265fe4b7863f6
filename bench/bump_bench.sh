#!/usr/bin/env bash
# fictor's bump subcommands side by side with tinctor on the same 2048x2048
# _bump.dds (DXT5, 12 levels), made by bump_make_inputs:
#   decode: fictor bump decode bench_bump.dds out  (three PNG files)
#      vs   tinctor bench_bump.dds out.png          (the conversion to PNG)
#   encode: fictor bump encode normal.png --gloss gloss.png --height height.png out_bump
#      vs   tinctor bench_bump.dds out.dds          (decode, recompress into DXT5 with every level)
# Prints the median wall and CPU time of RUNS runs of each (default 7) and
# the ratios fictor / tinctor. Targets: encode at most 2.5 times the DDS to
# DDS conversion, decode at most 1.5 times the conversion to PNG.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-7}
bench_build Release fictor tinctor bump_make_inputs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bump_make_inputs" "$work" --pair
cd "$work"

fictor="$build/apps/fictor"
tinctor="$build/apps/tinctor"
# row NAME COMMAND...: one line of medians.
row() {
  local name=$1
  shift
  "$@" >/dev/null 2>&1 || true  # warm-up
  local wall cpu
  read -r wall cpu <<<"$(measure "$runs" "$@")"
  printf '%-22s wall %6.3f s  CPU %6.3f s\n' "$name" "$wall" "$cpu" >&2
  echo "$wall $cpu"
}
read -r dw dc <<<"$(row 'fictor bump decode' "$fictor" bump decode bench_bump.dds out)"
read -r pw pc <<<"$(row 'tinctor to PNG' "$tinctor" bench_bump.dds out.png)"
read -r ew ec <<<"$(row 'fictor bump encode' "$fictor" bump encode normal.png --gloss gloss.png --height height.png out_bump)"
read -r rw rc <<<"$(row 'tinctor DDS to DDS' "$tinctor" bench_bump.dds out.dds)"
printf 'decode / PNG conversion: wall %s, CPU %s (target at most 1.5)\n' "$(ratio "$dw" "$pw")" "$(ratio "$dc" "$pc")"
printf 'encode / DDS to DDS:     wall %s, CPU %s (target at most 2.5)\n' "$(ratio "$ew" "$rw")" "$(ratio "$ec" "$rc")"
