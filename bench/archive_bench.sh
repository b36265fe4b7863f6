#!/usr/bin/env bash
# fictor archive on a generated install (bench/archive_make_install.cpp):
# a gamedata folder of about MIB MiB (default 2200; a few thousand files of
# the kinds and sizes of a game) packed as `fictor archive pack` packs it,
# and a folder of 100,000 small files packed for the listing. On two cores
# (taskset -c 0,1 where there is taskset, as CI's machine has two), RUNS
# runs of each (default 3), the two commands of a pair in turn:
#   - `fictor archive extract -j 2` of the archive against `tar -xf` of an
#     uncompressed tar of the same files (target: within 1.5 times);
#   - `fictor archive list` of 100,000 entries (target: under 0.5 s);
#   - `fictor archive pack -j 2` against `tar -cf` of the same folder;
#   - the peak memory of each, against the largest file.
# Everything is written below WORK (default: a new folder under
# $TMPDIR), about five times MIB in all, and removed at the end.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-3}
mib=${MIB:-2200}
bench_build Release fictor archive_make_install
work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/archive_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c 0,1); fi
fictor=("${pin[@]}" "$build/apps/fictor" archive)

"$build/bench/archive_make_install" --install "$work/gamedata" "$mib"
files=$(find "$work/gamedata" -type f | wc -l)
largest=$(find "$work/gamedata" -type f -printf '%s\n' | sort -n | tail -n 1)
echo "install: $files files, $(du -sb "$work/gamedata" | cut -f 1) bytes, the largest $largest bytes"

# pack against tar -cf.
pack_walls=() tar_c_walls=()
for ((i = 0; i < runs; i++)); do
  rm -f "$work"/install.db* "$work/install.tar"
  read -r w _ pack_peak <<<"$(run_once "${fictor[@]}" pack "$work/gamedata" "$work/install.db" -j 2)"
  pack_walls+=("$w")
  read -r w _ _ <<<"$(run_once "${pin[@]}" tar -cf "$work/install.tar" -C "$work" gamedata)"
  tar_c_walls+=("$w")
done
pack=$(printf '%s\n' "${pack_walls[@]}" | median)
tar_c=$(printf '%s\n' "${tar_c_walls[@]}" | median)
# The default split (1900M) makes volumes install.db0, install.db1, ...
volumes=("$work"/install.db*)
echo "archive: ${#volumes[@]} volumes, $(cat "${volumes[@]}" | wc -c) bytes; tar: $(stat -c %s "$work/install.tar") bytes"
printf 'pack -j 2: %.2f s (peak %s KiB); tar -cf: %.2f s; ratio %s\n' "$pack" "$pack_peak" "$tar_c" \
  "$(ratio "$pack" "$tar_c")"

# extract -j 2 against tar -xf, each into a new folder.
x_walls=() tar_x_walls=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/x" "$work/t"
  mkdir -p "$work/t"
  read -r w _ x_peak <<<"$(run_once "${fictor[@]}" extract "${volumes[@]}" "$work/x" -j 2)"
  x_walls+=("$w")
  read -r w _ _ <<<"$(run_once "${pin[@]}" tar -xf "$work/install.tar" -C "$work/t")"
  tar_x_walls+=("$w")
done
if ! diff -r -q "$work/gamedata" "$work/x" >/dev/null; then
  echo "the extracted files differ from the install" >&2
  exit 1
fi
extract=$(printf '%s\n' "${x_walls[@]}" | median)
tar_x=$(printf '%s\n' "${tar_x_walls[@]}" | median)
printf 'extract -j 2: %.2f s (peak %s KiB); tar -xf: %.2f s; ratio %s (target 1.50 or less)\n' "$extract" \
  "$x_peak" "$tar_x" "$(ratio "$extract" "$tar_x")"
rm -rf "$work/x" "$work/t" "$work/install.tar" "$work/gamedata" "${volumes[@]}"

# list of 100,000 entries.
"$build/bench/archive_make_install" --many "$work/many" 100000
"$build/apps/fictor" archive pack "$work/many" "$work/many.db" >/dev/null
"$build/apps/fictor" archive list "$work/many.db" >"$work/many.txt"
entries=$(head -n 1 "$work/many.txt")
read -r list _ <<<"$(measure "$runs" "${fictor[@]}" list "$work/many.db")"
list_peak=$(peak_kib "${fictor[@]}" list "$work/many.db")
printf 'list: %s\n  %.3f s (peak %s KiB) (target under 0.5 s)\n' "$entries" "$list" "$list_peak"
