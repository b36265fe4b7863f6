#!/usr/bin/env bash
# fictor archive and fictor gamedata on a generated install: a gamedata
# folder of about MIB MiB (default 2200; a few thousand files of the kinds
# and sizes of a game): MODELS skinned models (default 2,000) with their
# motion files, 200 textures and 40 bump pairs (ogf_make_bench_model
# --gamedata), then real DXT textures, detail models, sounds, configs,
# scripts and levels up to MIB (bench/archive_make_install.cpp), packed as
# `fictor archive pack` packs it; and a folder of 100,000 small files
# packed for the listing. On two cores (taskset -c 0,1 where there is
# taskset, as CI's machine has two), RUNS runs of each (default 3), the two
# commands of a pair in turn:
#   - `fictor archive extract -j 2` of the archive against `tar -xf` of an
#     uncompressed tar of the same files (target: within 1.5 times);
#   - `fictor archive list` of 100,000 entries (target: under 0.5 s);
#   - `fictor archive pack -j 2` against `tar -cf` of the same folder;
#   - `fictor gamedata -j 2` of the install (an fsgame.ltx, the volumes in
#     resources/) against `fictor gamedata -j 2` of the same files
#     extracted (target: within 1.2 times), each into a new OUT, the two
#     OUTs compared; then each again with nothing changed;
#   - the peak memory of each, against the largest file.
# Everything is written below WORK (default: a new folder under
# $TMPDIR), about six times MIB in all, and removed at the end.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-3}
mib=${MIB:-2200}
models=${MODELS:-2000}
bench_build Release fictor archive_make_install ogf_make_bench_model
work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/archive_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c 0,1); fi
fictor=("${pin[@]}" "$build/apps/fictor" archive)

"$build/bench/ogf_make_bench_model" --gamedata "$work/gamedata" "$models"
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
rm -rf "$work/x" "$work/t" "$work/install.tar"

# fictor gamedata on the install mounted against the same files extracted.
game="$work/game"
mkdir -p "$game/resources"
mv "${volumes[@]}" "$game/resources/"
"$build/bench/archive_make_install" --fsgame "$game/fsgame.ltx"
gamedata=("${pin[@]}" "$build/apps/fictor" gamedata)
mounted_walls=() extracted_walls=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/out_mounted" "$work/out_extracted"
  read -r w _ mounted_peak <<<"$(run_once "${gamedata[@]}" "$game" "$work/out_mounted" -j 2)"
  mounted_walls+=("$w")
  read -r w _ extracted_peak <<<"$(run_once "${gamedata[@]}" "$work/gamedata" "$work/out_extracted" -j 2)"
  extracted_walls+=("$w")
done
if ! diff -r -q -x conversion-record.json -x conversion-log.txt "$work/out_mounted" "$work/out_extracted" >/dev/null; then
  echo "the outputs of the mounted install differ from those of the folder" >&2
  exit 1
fi
outputs=$(find "$work/out_mounted" -type f | wc -l)
"${gamedata[@]}" "$game" "$work/out_mounted" -j 2 | head -n 6
mounted=$(printf '%s\n' "${mounted_walls[@]}" | median)
extracted=$(printf '%s\n' "${extracted_walls[@]}" | median)
printf 'gamedata -j 2 of the install: %.2f s (peak %s KiB); of the folder: %.2f s (peak %s KiB); ratio %s (target 1.20 or less); %s files written\n' \
  "$mounted" "$mounted_peak" "$extracted" "$extracted_peak" "$(ratio "$mounted" "$extracted")" "$outputs"
read -r mounted_again _ <<<"$(measure "$runs" "${gamedata[@]}" "$game" "$work/out_mounted" -j 2)"
read -r extracted_again _ <<<"$(measure "$runs" "${gamedata[@]}" "$work/gamedata" "$work/out_extracted" -j 2)"
printf 'again, nothing changed: the install %.3f s, the folder %.3f s\n' "$mounted_again" "$extracted_again"
rm -rf "$work/out_mounted" "$work/out_extracted" "$work/gamedata" "$game"

# list of 100,000 entries.
"$build/bench/archive_make_install" --many "$work/many" 100000
"$build/apps/fictor" archive pack "$work/many" "$work/many.db" >/dev/null
"$build/apps/fictor" archive list "$work/many.db" >"$work/many.txt"
entries=$(head -n 1 "$work/many.txt")
read -r list _ <<<"$(measure "$runs" "${fictor[@]}" list "$work/many.db")"
list_peak=$(peak_kib "${fictor[@]}" list "$work/many.db")
printf 'list: %s\n  %.3f s (peak %s KiB) (target under 0.5 s)\n' "$entries" "$list" "$list_peak"
