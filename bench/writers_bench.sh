#!/usr/bin/env bash
# vortig and vortan converting the 1,000,000-vertex model of
# ogf_make_bench_model (one Vertex64 mesh, 3,000,000 indices), next to the
# same conversions written with fprintf (vortig_fprintf, vortan_fprintf:
# same reader and driver, every line through fprintf, the .x splice as a
# line-by-line fgets/fputs copy). Checks that both give the same bytes, then
# prints the median wall time of RUNS runs of each (default 7), the ratio
# fprintf / ours, and each tool's peak memory against the budget: the
# largest chunk's payload plus 16 MiB.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-7}
bench_build RelWithDebInfo vortig vortan vortig_fprintf vortan_fprintf ogf_make_bench_model
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # the .x writer keeps its temporary files in the working directory
vertex_count=1000000
"$build/bench/ogf_make_bench_model" model.ogf "$vertex_count" 3000000
largest_payload=$((8 + 64 * vertex_count))  # the vertex chunk
budget_kib=$(((largest_payload + 16 * 1024 * 1024) / 1024))

for tool in vortig vortan; do
  ext=x
  [ "$tool" = vortan ] && ext=pov
  "$build/apps/$tool" model.ogf "ours.$ext" >/dev/null
  "$build/bench/${tool}_fprintf" model.ogf "fprintf.$ext" >/dev/null
  if ! cmp -s "ours.$ext" "fprintf.$ext"; then
    echo "$tool: the fprintf build writes other bytes" >&2
    exit 1
  fi
  ours=$(median_wall "$build/apps/$tool" model.ogf "ours.$ext")
  theirs=$(median_wall "$build/bench/${tool}_fprintf" model.ogf "fprintf.$ext")
  peak=$(peak_kib "$build/apps/$tool" model.ogf "ours.$ext")
  printf '%s model.ogf out.%s  ours %ss  fprintf %ss  ratio fprintf/ours %s  peak %s KiB (budget %s KiB)\n' \
    "$tool" "$ext" "$ours" "$theirs" "$(ratio "$theirs" "$ours")" "$peak" "$budget_kib"
done
