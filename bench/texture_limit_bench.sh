#!/usr/bin/env bash
# tinctor at the texture size limit (16384 pixels a side), on the inputs of
# texture_limit_inputs:
#   hostile  crafted files that declare more than the limit: wall time, peak
#            memory, exit status and whatever destination file is left
#   limit    16384x16384 sources (1-bit grey PNG, 24-bit BMP, A8R8G8B8 DDS)
#            to every 8-bit destination: wall time, peak memory against the
#            bound of twice the 32-bit texture plus 64 MiB (2112 MiB), exit
#            status, output size and CRC (cksum), so that two builds can be
#            shown to write the same bytes
# Prints one Markdown table row a run. Runs one conversion at a time: each
# takes up to a few GiB of memory.
#   bash bench/texture_limit_bench.sh [hostile] [limit]   (both by default)
# Environment:
#   TINCTOR         the tinctor to measure (default: the one built here); a
#                   build of an earlier commit gives the before figures
#   WORK            folder for inputs and outputs (default: a temporary one,
#                   removed afterwards); inputs already there are reused. The
#                   limit inputs take 1.8 GiB, one output up to 1 GiB more.
#   HOSTILE_DESTS   destinations of the crafted files (default "tga dds")
#   LIMIT_DESTS     destinations at the limit (default "bmp png tga jpg dds ppm")
#   TIMEOUT         seconds after which a run is stopped (default 120)
#   MEMORY_CAP_MIB  address-space cap of each run (default 12288), so that a
#                   build without the limit cannot take the machine's memory
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(hostile limit)
hostile_dests=${HOSTILE_DESTS:-tga dds}
limit_dests=${LIMIT_DESTS:-bmp png tga jpg dds ppm}
timeout_s=${TIMEOUT:-120}
cap_mib=${MEMORY_CAP_MIB:-12288}
bound_mib=2112

bench_build Release tinctor texture_limit_inputs
tinctor=$(realpath "${TINCTOR:-$build/apps/tinctor}")
if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d -p "${TMPDIR:-/var/tmp}")
  trap 'rm -rf "$work"' EXIT
fi

# run_once SOURCE DESTINATION: converts once, in the work folder and under
# the time and memory caps; both paths are relative to the work folder (a
# destination with a "-" anywhere in its path would be taken for a flag).
# Sets wall (s), peak (MiB), status (exit code, 124 when stopped) and out
# (the destination's size in bytes, or "none").
run_once() {
  local source=$1 destination=$2 stats
  rm -f "$work/$destination" "$work/outfile.ext"
  stats=$(mktemp)
  set +e
  (
    cd "$work"
    ulimit -v $((cap_mib * 1024))
    /usr/bin/time -f '%e %M' -o "$stats" timeout "$timeout_s" "$tinctor" "$source" "$destination" >last_run.log 2>&1
  )
  status=$?
  set -e
  read -r wall peak_kib <<<"$(tail -n 1 "$stats")"
  rm -f "$stats"
  peak=$(awk -v k="$peak_kib" 'BEGIN { printf "%.0f", k / 1024 }')
  out=none
  [ -e "$work/$destination" ] && out=$(stat -c %s "$work/$destination")
  [ -e "$work/outfile.ext" ] && out="outfile.ext, $(stat -c %s "$work/outfile.ext")"
  rm -f "$work/outfile.ext"
}

if [[ " ${sets[*]} " == *" hostile "* ]]; then
  mkdir -p "$work/hostile"
  "$build/bench/texture_limit_inputs" hostile "$work/hostile"
  echo "| File | bytes | to | wall | peak | exit | destination left |"
  echo "|---|---|---|---|---|---|---|"
  for path in "$work"/hostile/*; do
    source=hostile/$(basename "$path")
    for ext in $hostile_dests; do
      run_once "$source" "out.$ext"
      printf '| %s | %s | %s | %s s | %s MiB | %s | %s |\n' "$(basename "$source")" "$(stat -c %s "$path")" \
        ".$ext" "$wall" "$peak" "$status" "$out"
      rm -f "$work/out.$ext"
    done
  done
fi

if [[ " ${sets[*]} " == *" limit "* ]]; then
  mkdir -p "$work/limit"
  if [ ! -e "$work/limit/limit_argb.dds" ]; then
    "$build/bench/texture_limit_inputs" limit "$work/limit"
  fi
  echo "| Source | to | wall | peak | within ${bound_mib} MiB | exit | output bytes | output cksum |"
  echo "|---|---|---|---|---|---|---|---|"
  for source in limit/limit_grey1.png limit/limit_rgb24.bmp limit/limit_argb.dds; do
    for ext in $limit_dests; do
      run_once "$source" "out.$ext"
      within=$([ "$peak" -le "$bound_mib" ] && echo yes || echo NO)
      crc=none
      [ "$out" = none ] || crc=$(cksum <"$work/out.$ext" | cut -d' ' -f1)
      printf '| %s | %s | %s s | %s MiB | %s | %s | %s | %s |\n' "$(basename "$source")" ".$ext" "$wall" "$peak" \
        "$within" "$status" "$out" "$crc"
      rm -f "$work/out.$ext"
    done
  done
fi
