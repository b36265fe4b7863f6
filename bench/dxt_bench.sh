#!/usr/bin/env bash
# Fresh DXT compression against ImageMagick's cluster fit (its default
# threads, as a user runs it), on the inputs of texture_make_inputs:
#   1. the bump map: the 2048x2048 DXT5 texture with a full mip chain, colour
#      and alpha both varying, through `tinctor in.dds out.dds -invnrm`
#      (decode, reorder, A8R8G8B8 DDS, recompress pass: every level
#      compressed afresh); ImageMagick compresses the same top-level pixels
#      (tinctor's -invnrm PNG) with 11 mipmaps
#   2. DXT1: the opaque 2048x2048 PNG loaded into DXT1 with a full mip chain
#      and saved as DDS by the platform (texture_make_inputs --dds), against
#      ImageMagick on the same PNG
# Each job runs once unmeasured, then RUNS times (default 3) in pairs, ours
# then ImageMagick's; it prints the medians of wall time, CPU time (user +
# system) and peak memory, the medians of the pairs' ratios, and the PSNR of
# both results: the top level against the pixels compressed, and all levels
# (ours against the levels it was given; ImageMagick's, which rebuilds
# levels 1 to 11 from the top, both against those and against its own
# uncompressed chain). Then the block encoders side by side (dxt_blocks) on
# every STRIDE-th block of both (default 8), when stb_dxt is installed.
#   bash bench/dxt_bench.sh
# Needs ImageMagick besides the build's packages (apt-get install
# imagemagick), and libstb-dev for the block table.
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-3}
stride=${STRIDE:-8}
require_imagemagick
"$root/scripts/setup.sh"
bench_build Release tinctor texture_make_inputs texture_psnr
blocks_table=0
if cmake --build "$build" --target dxt_blocks >/dev/null 2>&1; then blocks_table=1; fi
tinctor="$build/apps/tinctor"
make_inputs="$build/bench/texture_make_inputs"
psnr="$build/bench/texture_psnr"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_inputs" "$work" >/dev/null
cd "$work"

echo "Started $(date -u '+%Y-%m-%d %H:%M UTC'); load: $(uptime | sed 's/.*load average/load average/')"
echo "$(nproc) cores; ImageMagick threads: its default; $runs paired runs"
echo

# paired NAME OURS_COMMAND THEIRS_COMMAND: one unmeasured run of each, then
# $runs pairs; prints one table row.
paired() {
  local name=$1 ours=$2 theirs=$3 i
  $ours >/dev/null 2>&1 || true
  $theirs >/dev/null 2>&1 || true
  : >ours.times
  : >theirs.times
  for ((i = 0; i < runs; i++)); do
    run_once $ours >>ours.times
    run_once $theirs >>theirs.times
  done
  local ow oc om tw tc tm rw rc
  ow=$(awk '{ print $1 }' ours.times | median)
  oc=$(awk '{ print $2 }' ours.times | median)
  om=$(awk '{ print $3 }' ours.times | median)
  tw=$(awk '{ print $1 }' theirs.times | median)
  tc=$(awk '{ print $2 }' theirs.times | median)
  tm=$(awk '{ print $3 }' theirs.times | median)
  rw=$(paste ours.times theirs.times | awk '{ print $1 / $4 }' | median)
  rc=$(paste ours.times theirs.times | awk '{ print $2 / $5 }' | median)
  printf '| %s | %.2f s | %.2f s | %.3f | %.2f s | %.2f s | %.3f | %.1f MiB | %.1f MiB |\n' "$name" "$ow" "$tw" "$rw" \
    "$oc" "$tc" "$rc" "$(awk -v k="$om" 'BEGIN { print k / 1024 }')" "$(awk -v k="$tm" 'BEGIN { print k / 1024 }')"
}

"$tinctor" dxt5.dds bump_top.png -invnrm >/dev/null
im_dxt() {
  echo "$convert $1 -define dds:compression=$2 -define dds:mipmaps=11 -define dds:cluster-fit=true $3"
}

echo "| job | ours wall | ImageMagick wall | wall ratio | ours CPU | ImageMagick CPU | CPU ratio | ours peak | ImageMagick peak |"
echo "|---|---|---|---|---|---|---|---|---|"
paired "bump map, DXT5, -invnrm" "$tinctor dxt5.dds bump_ours.dds -invnrm" "$(im_dxt bump_top.png dxt5 bump_im.dds)"
paired "DXT1 from PNG" "$make_inputs --dds opaque.png DXT1 dxt1_ours.dds" "$(im_dxt opaque.png dxt1 dxt1_im.dds)"
echo
echo "Medians of the runs; the ratios are the medians of the pairs' ratios (ours / ImageMagick)."
echo

# The uncompressed chains that each tool compresses.
"$convert" bump_top.png -define dds:compression=none -define dds:mipmaps=11 bump_im_chain.dds
"$convert" opaque.png -define dds:compression=none -define dds:mipmaps=11 dxt1_im_chain.dds
"$make_inputs" --dds opaque.png A8R8G8B8 dxt1_ours_chain.dds >/dev/null
echo "PSNR (colour over red, green and blue; alpha apart):"
echo "- bump map, ours against the source levels reordered:        $("$psnr" dxt5.dds bump_ours.dds -invnrm)"
echo "- bump map, ImageMagick against the same:                    $("$psnr" dxt5.dds bump_im.dds -invnrm)"
echo "- bump map, ImageMagick against its own uncompressed chain:  $("$psnr" bump_im_chain.dds bump_im.dds)"
echo "- DXT1, ours against the PNG:                                $("$psnr" opaque.png dxt1_ours.dds)"
echo "- DXT1, ImageMagick against the PNG:                         $("$psnr" opaque.png dxt1_im.dds)"
echo "- DXT1, ours against its own uncompressed chain:             $("$psnr" dxt1_ours_chain.dds dxt1_ours.dds)"
echo "- DXT1, ImageMagick against its own uncompressed chain:      $("$psnr" dxt1_im_chain.dds dxt1_im.dds)"
echo

if [ "$blocks_table" = 1 ]; then
  "$build/bench/dxt_blocks" dxt5.dds DXT5 -invnrm "$stride"
  echo
  "$build/bench/dxt_blocks" opaque.png DXT1 "$stride"
  echo
else
  echo "(no block table: dxt_blocks needs stb_dxt, apt-get install libstb-dev)"
fi
echo "Ended $(date -u '+%H:%M UTC'); load: $(uptime | sed 's/.*load average/load average/')"
