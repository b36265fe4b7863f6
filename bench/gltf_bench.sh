#!/usr/bin/env bash
# The glTF export of the 1,000,000-vertex model of ogf_make_bench_model (one
# Vertex64 mesh, 3,000,000 indices), side by side with the .x and POV-Ray
# conversions of the same model: the median wall and CPU time of RUNS runs
# of each (default 7), the ratio of each to the .x conversion, and the peak
# memory of each against the export's budget: twice the model's vertex
# payload plus 64 MiB.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-7}
bench_build RelWithDebInfo vortig vortan ogf_make_bench_model
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # the .x writer keeps its temporary files in the working directory
vertex_count=1000000
"$build/bench/ogf_make_bench_model" model.ogf "$vertex_count" 3000000
vertex_payload=$((8 + 64 * vertex_count))
budget_kib=$(((2 * vertex_payload + 64 * 1024 * 1024) / 1024))

x_wall=""
for conversion in "vortig out.x" "vortan out.pov" "vortig out.glb" "vortan out.gltf"; do
  read -r tool dest <<<"$conversion"
  "$build/apps/$tool" model.ogf "$dest" >/dev/null
  read -r wall cpu <<<"$(measure "$runs" "$build/apps/$tool" model.ogf "$dest")"
  [ -z "$x_wall" ] && x_wall=$wall
  peak=$(peak_kib "$build/apps/$tool" model.ogf "$dest")
  size=$(du -cb "${dest%.*}".* | tail -n 1 | cut -f 1)
  printf '%-6s model.ogf %-9s wall %.3fs  CPU %.3fs  wall / .x %s  peak %s KiB (export budget %s KiB)  written %s bytes\n' \
    "$tool" "$dest" "$wall" "$cpu" "$(ratio "$wall" "$x_wall")" "$peak" "$budget_kib" "$size"
done
