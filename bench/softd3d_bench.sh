#!/usr/bin/env bash
# The texture platform, driven through tinctor, against ImageMagick's convert
# on the inputs of texture_make_inputs (a 2048x2048 RGBA PNG and the same
# picture as a DXT5 DDS with a full mip chain). Prints the median wall and
# CPU seconds of each conversion over RUNS runs (default 5; SLOW_RUNS,
# default 3, for ImageMagick's cluster-fit DXT5, which takes tens of
# seconds), and the PSNR of both DXT5 results against the source.
#   bash bench/softd3d_bench.sh
# Needs ImageMagick besides the build's packages: apt-get install imagemagick
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-5}
slow_runs=${SLOW_RUNS:-3}
require_imagemagick
"$root/scripts/setup.sh"
bench_build Release tinctor texture_make_inputs texture_psnr
tinctor="$build/apps/tinctor"
psnr="$build/bench/texture_psnr"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/texture_make_inputs" "$work" >/dev/null
png="$work/rgba.png"
dds="$work/dxt5.dds"

row() {
  local name=$1 ours_runs=$2 theirs_runs=$3 ours=$4 theirs=$5
  read -r ours_wall ours_cpu <<<"$(measure "$ours_runs" $ours)"
  read -r theirs_wall theirs_cpu <<<"$(measure "$theirs_runs" $theirs)"
  printf '| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n' "$name" "$ours_wall" "$theirs_wall" \
    "$(ratio "$ours_wall" "$theirs_wall")" "$ours_cpu" "$theirs_cpu" "$(ratio "$ours_cpu" "$theirs_cpu")"
}

echo "| conversion | ours wall s | ImageMagick wall s | wall ratio | ours CPU s | ImageMagick CPU s | CPU ratio |"
echo "|---|---|---|---|---|---|---|"
row "PNG RGBA to TGA" "$runs" "$runs" "$tinctor $png $work/ours.tga" "$convert $png $work/im.tga"
row "PNG RGBA to BMP" "$runs" "$runs" "$tinctor $png $work/ours.bmp" "$convert $png $work/im.bmp"
row "DXT5 DDS to PNG" "$runs" "$runs" "$tinctor $dds $work/ours.png" "$convert $dds $work/im.png"
row "DXT5 DDS to DXT5, all levels" "$runs" "$slow_runs" "$tinctor $dds $work/ours.dds" \
  "$convert $dds -define dds:compression=dxt5 -define dds:cluster-fit=true -define dds:mipmaps=11 $work/im.dds"
echo
echo "PSNR against the source DDS:"
echo "  ours:        $("$psnr" "$dds" "$work/ours.dds")"
echo "  ImageMagick: $("$psnr" "$dds" "$work/im.dds")"
echo "PSNR against the original picture (the PNG):"
echo "  source DDS:  $("$psnr" "$png" "$dds")"
echo "  ours:        $("$psnr" "$png" "$work/ours.dds")"
echo "  ImageMagick: $("$psnr" "$png" "$work/im.dds")"
echo "DDS to PNG against the source DDS (DXT5 decoding):"
echo "  ours:        $("$psnr" "$dds" "$work/ours.png")"
echo "  ImageMagick: $("$psnr" "$dds" "$work/im.png")"
