#!/usr/bin/env bash
# fictor level on the generated level of level_make_bench (1,000,000
# static triangles in 5,000 visuals, 20,000 trees of 30 kinds, 2,000 LODs,
# light maps, 2 sectors): the median wall and CPU time of RUNS runs
# (default 7) against the time of reading the level's files and writing
# the .glb's bytes alone (cat, in the same run), and the peak memory
# against the .glb's size. The targets: at most 3 times that time, and
# peak memory at most twice the .glb. Then the time per triangle written
# against the model export's (vortig on ogf_make_bench_model's model of
# 1,000,000 triangles). No images are written on either side.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-7}
bench_build RelWithDebInfo fictor level_make_bench vortig ogf_make_bench_model
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/level_make_bench" "$work/level"
fictor="$build/apps/fictor"
"$fictor" level "$work/level" "$work/out.glb" >/dev/null
input=$(du -cb "$work/level/level" "$work/level/level.geom" "$work/level/level.geomx" | tail -n 1 | cut -f 1)
output=$(stat -c %s "$work/out.glb")
# The cat-like bound: read every file of the level, write the .glb's bytes.
cat >"$work/copy.sh" <<SH
cat "$work/level/level" "$work/level/level.geom" "$work/level/level.geomx" >/dev/null
cat "$work/out.glb" >"$work/copy.glb"
SH

read -r wall cpu <<<"$(measure "$runs" "$fictor" level "$work/level" "$work/out.glb")"
read -r copy_wall copy_cpu <<<"$(measure "$runs" bash "$work/copy.sh")"
peak=$(peak_kib "$fictor" level "$work/level" "$work/out.glb")
printf 'level files %s bytes, out.glb %s bytes\n' "$input" "$output"
printf 'fictor level      wall %.3fs  CPU %.3fs\n' "$wall" "$cpu"
printf 'read + write (cat) wall %.3fs  CPU %.3fs\n' "$copy_wall" "$copy_cpu"
printf 'time ratio %s (target at most 3)\n' "$(ratio "$wall" "$copy_wall")"
printf 'peak %s KiB = %s x out.glb (target at most 2)\n' "$peak" "$(ratio "$((peak * 1024))" "$output")"

# Per triangle written, against the model export.
triangles=$(node -e '
  const fs = require("fs"); const b = fs.readFileSync(process.argv[1]);
  const j = JSON.parse(b.subarray(20, 20 + b.readUInt32LE(12)).toString());
  let t = 0; for (const m of j.meshes) for (const p of m.primitives) t += j.accessors[p.indices].count / 3;
  console.log(t);' "$work/out.glb" 2>/dev/null || echo 0)
"$build/bench/ogf_make_bench_model" "$work/model.ogf" 1000000 3000000 >/dev/null
read -r model_wall _ <<<"$(measure "$runs" "$build/apps/vortig" "$work/model.ogf" "$work/model.glb")"
printf 'per triangle written: level %s us (%s triangles), model export %s us (1000000 triangles)\n' \
  "$(awk -v w="$wall" -v t="$triangles" 'BEGIN { printf "%.3f", (t > 0 ? w * 1e6 / t : 0) }')" "$triangles" \
  "$(awk -v w="$model_wall" 'BEGIN { printf "%.3f", w * 1e6 / 1000000 }')"
