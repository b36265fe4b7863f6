#!/usr/bin/env bash
# The game folder conversion, `fictor gamedata`, on a game folder that
# ogf_make_bench_model --gamedata writes: MODELS skinned models (default
# 2,000) of four sizes with bones, IK data and motion files, naming 200
# textures of 512x512 DXT1/DXT5, 40 of them with bump pairs. On two cores
# (taskset -c 0,1 where there is taskset, as CI's machine has two):
#   - the wall time of a whole conversion with -j 1 and -j 2 (the first run
#     once, then RUNS runs with --force, which does everything again), and
#     files per second;
#   - a second run with nothing changed, against the first;
#   - the peak memory of a first conversion (a new OUT) with MODELS and
#     with MODELS / 2 models (-j 2), and of a run with --force, which reads
#     the record of the first;
#   - the time per model against the single-file export of that model
#     (vortig MODEL out.gltf, one process per model, for every hundredth
#     model).
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-3}
models=${MODELS:-2000}
bench_build RelWithDebInfo fictor vortig ogf_make_bench_model
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c 0,1); fi
fictor=("${pin[@]}" "$build/apps/fictor" gamedata)

"$build/bench/ogf_make_bench_model" --gamedata "$work/gamedata" "$models"
"$build/bench/ogf_make_bench_model" --gamedata "$work/half" $((models / 2))
files=$(find "$work/gamedata/meshes" -name '*.ogf' | wc -l)
textures=$(find "$work/gamedata/textures" -name '*.dds' ! -name '*#.dds' | wc -l)
sources=$((files + textures))
echo "game folder: $files models, $textures texture files, $(du -sh "$work/gamedata" | cut -f 1)"

declare -A wall
for jobs in 1 2; do
  out="$work/out$jobs"
  read -r first _ _ <<<"$(run_once "${fictor[@]}" "$work/gamedata" "$out" -j "$jobs")"
  read -r wall[$jobs] _ <<<"$(measure "$runs" "${fictor[@]}" "$work/gamedata" "$out" -j "$jobs" --force)"
  printf -- '-j %s  first run %.2f s, median of %s with --force %.2f s, %s files/s\n' "$jobs" "$first" "$runs" \
    "${wall[$jobs]}" "$(awk -v n="$sources" -v t="${wall[$jobs]}" 'BEGIN { printf "%.0f", n / t }')"
done
echo "-j 1 / -j 2: $(ratio "${wall[1]}" "${wall[2]}") (target 1.80 or more)"

read -r second _ <<<"$(measure "$runs" "${fictor[@]}" "$work/gamedata" "$work/out2" -j 2)"
printf 'second run, nothing changed: %.3f s, %s %% of the -j 2 run (target under 2 %%)\n' "$second" \
  "$(awk -v a="$second" -v b="${wall[2]}" 'BEGIN { printf "%.1f", 100 * a / b }')"

rm -rf "$work/out_full" "$work/out_half"
peak_full=$(peak_kib "${fictor[@]}" "$work/gamedata" "$work/out_full" -j 2)
peak_half=$(peak_kib "${fictor[@]}" "$work/half" "$work/out_half" -j 2)
echo "peak memory, first conversion: $models models $peak_full KiB, $((models / 2)) models $peak_half KiB," \
  "ratio $(ratio "$peak_full" "$peak_half") (target 1.10 or less)"
peak_full=$(peak_kib "${fictor[@]}" "$work/gamedata" "$work/out_full" -j 2 --force)
peak_half=$(peak_kib "${fictor[@]}" "$work/half" "$work/out_half" -j 2 --force)
echo "peak memory, again with --force: $models models $peak_full KiB, $((models / 2)) models $peak_half KiB," \
  "ratio $(ratio "$peak_full" "$peak_half")"

singles=()
for ((m = 0; m < files; m += 100)); do
  model=$(printf '%s/gamedata/meshes/bench/group_%02d/model_%04d.ogf' "$work" $((m / 100)) "$m")
  read -r single _ <<<"$(measure "$runs" "${pin[@]}" "$build/apps/vortig" "$model" "$work/single.gltf")"
  singles+=("$single")
done
single=$(printf '%s\n' "${singles[@]}" | median)
# The whole -j 1 run over the models alone: its textures count against it.
per_model=$(awk -v t="${wall[1]}" -v n="$files" 'BEGIN { print t / n }')
printf 'per model: %.4f s in the game folder conversion (-j 1), %.4f s for the single-file export' \
  "$per_model" "$single"
echo " (median of ${#singles[@]} models), ratio $(ratio "$per_model" "$single") (target 1.00 or less)"
