#!/usr/bin/env bash
# tinctor side by side with ImageMagick's convert (/usr/bin/convert, named
# in full: another convert may come first on PATH):
#   1. a 2048x2048 RGBA PNG to TGA (tinctor with -invrgb)
#   2. a 2048x2048 DXT1 DDS with a full mip chain to a DXT1 DDS with every
#      level (tinctor with -invrgb, recompress pass included; ImageMagick
#      with cluster fit)
# Prints the median wall time of RUNS runs of each (default 7), the ratio
# tinctor / ImageMagick, and the PSNR of both DXT results against the source.
# Needs ImageMagick besides the build's packages: apt-get install imagemagick
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON -DBUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tinctor tinctor_make_inputs tinctor_psnr >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/tinctor_make_inputs" "$work" >/dev/null
cd "$work"

# Median wall seconds of $runs runs of the command, after one warm-up run.
median_wall() {
  "$@" >/dev/null 2>&1
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN {print e - s}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{t[NR]=$1} END {printf "%.3f", t[int((NR+1)/2)]}'
}

tinctor="$build/apps/tinctor"
im=/usr/bin/convert
a=$(median_wall "$tinctor" tinctor_rgba.png out_tinctor.tga -invrgb)
b=$(median_wall "$im" tinctor_rgba.png out_im.tga)
printf 'PNG to TGA   tinctor %ss  ImageMagick %ss  ratio %.2f\n' "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')"

a=$(median_wall "$tinctor" tinctor_dxt1.dds out_tinctor.dds -invrgb)
b=$(median_wall "$im" tinctor_dxt1.dds -define dds:compression=dxt1 -define dds:cluster-fit=true \
      -define dds:mipmaps=11 out_im.dds)
printf 'DXT1 to DXT1 tinctor %ss  ImageMagick %ss  ratio %.2f\n' "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')"
printf 'PSNR tinctor      '; "$build/bench/tinctor_psnr" tinctor_dxt1.dds out_tinctor.dds -invrgb
printf 'PSNR ImageMagick  '; "$build/bench/tinctor_psnr" tinctor_dxt1.dds out_im.dds
