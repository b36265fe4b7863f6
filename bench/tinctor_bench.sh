#!/usr/bin/env bash
# tinctor side by side with ImageMagick's convert on the inputs of
# texture_make_inputs:
#   1. the 2048x2048 RGBA PNG to TGA (tinctor with -invrgb)
#   2. the 2048x2048 DXT1 DDS with a full mip chain to a DXT1 DDS with every
#      level (tinctor with -invrgb, recompress pass included; ImageMagick
#      with cluster fit)
# Prints the median wall time of RUNS runs of each (default 7), the ratio
# tinctor / ImageMagick, and the PSNR of both DXT results against the source.
# Needs ImageMagick besides the build's packages: apt-get install imagemagick
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
runs=${RUNS:-7}
require_imagemagick
bench_build Release tinctor texture_make_inputs texture_psnr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/texture_make_inputs" "$work" >/dev/null
cd "$work"

tinctor="$build/apps/tinctor"
psnr="$build/bench/texture_psnr"
a=$(median_wall "$tinctor" rgba.png out_tinctor.tga -invrgb)
b=$(median_wall "$convert" rgba.png out_im.tga)
printf 'PNG to TGA   tinctor %ss  ImageMagick %ss  ratio %s\n' "$a" "$b" "$(ratio "$a" "$b")"

a=$(median_wall "$tinctor" dxt1.dds out_tinctor.dds -invrgb)
b=$(median_wall "$convert" dxt1.dds -define dds:compression=dxt1 -define dds:cluster-fit=true \
      -define dds:mipmaps=11 out_im.dds)
printf 'DXT1 to DXT1 tinctor %ss  ImageMagick %ss  ratio %s\n' "$a" "$b" "$(ratio "$a" "$b")"
printf 'PSNR tinctor      '; "$psnr" dxt1.dds out_tinctor.dds -invrgb
printf 'PSNR ImageMagick  '; "$psnr" dxt1.dds out_im.dds
