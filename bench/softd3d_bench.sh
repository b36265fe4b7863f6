#!/usr/bin/env bash
# The texture platform, driven through tinctor, against ImageMagick's convert
# on the same generated inputs (a 2048x2048 RGBA PNG and the same picture as
# a DXT5 DDS with a full mip chain). Prints the median wall and CPU seconds
# of each conversion over RUNS runs (default 5; SLOW_RUNS, default 3, for
# ImageMagick's cluster-fit DXT5, which takes tens of seconds), and the PSNR
# of both DXT5 results against the source.
#   bash bench/softd3d_bench.sh
# Needs ImageMagick besides the build's packages: apt-get install imagemagick
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
slow_runs=${SLOW_RUNS:-3}
# Named in full: another program called convert may come first on PATH.
convert=/usr/bin/convert
if ! "$convert" -version 2>/dev/null | grep -q ImageMagick; then
  echo "ImageMagick's $convert is missing: apt-get install imagemagick"
  exit 1
fi
"$root/scripts/setup.sh"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON -DBUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tinctor softd3d_make_inputs softd3d_psnr >/dev/null
tinctor="$build/apps/tinctor"
psnr="$build/bench/softd3d_psnr"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/softd3d_make_inputs" "$work" >/dev/null
png="$work/softd3d_rgba.png"
dds="$work/softd3d_dxt5.dds"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure RUNS COMMAND...: prints the median wall and CPU (user + system) seconds.
measure() {
  local count=$1
  shift
  : >"$work/walls"
  : >"$work/cpus"
  for ((i = 0; i < count; i++)); do
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc >>"$work/walls"
    awk '{ print $1 + $2 }' "$work/time" >>"$work/cpus"
  done
  echo "$(median <"$work/walls") $(median <"$work/cpus")"
}

row() {
  local name=$1 ours_runs=$2 theirs_runs=$3 ours=$4 theirs=$5
  read -r ours_wall ours_cpu <<<"$(measure "$ours_runs" $ours)"
  read -r theirs_wall theirs_cpu <<<"$(measure "$theirs_runs" $theirs)"
  printf '| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n' "$name" "$ours_wall" "$theirs_wall" \
    "$(echo "$ours_wall / $theirs_wall" | bc -l)" "$ours_cpu" "$theirs_cpu" "$(echo "$ours_cpu / $theirs_cpu" | bc -l)"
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
