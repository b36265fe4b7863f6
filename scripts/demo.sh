#!/usr/bin/env bash
# Builds the four tools (in build-demo) and shows each doing its main job on
# the bundled samples (samples/), in build-demo/results:
#   vortig   a dump of each sample model and of the sample motion file, each
#            model as a DirectX .x file and as glTF (sample_v4 with the
#            motion file it names), and the model written back by fictor
#            dumped again;
#   vortan   each model as a POV-Ray scene, of which sample_v4's is rendered
#            by POV-Ray into a picture;
#   tinctor  the sample texture to PNG, and to DDS with red and blue
#            exchanged (-invrgb), shown as PNG too;
#   fictor   a normal map made here encoded into a bump pair and decoded
#            back, a small game folder assembled from the samples converted
#            whole, and the glTF model written back as an OGF model with its
#            motion file.
# Each step's exit status and each file it claims are checked: the first
# that falls short stops the demo with a message and exit status 1.
# SKIP_SETUP=1 installs nothing (scripts/setup.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
"$root/scripts/setup.sh"
if ! command -v povray >/dev/null 2>&1; then
  echo "demo: POV-Ray (povray) is not installed: scripts/setup.sh installs it, or install it yourself." >&2
  exit 1
fi
build="$root/build-demo"
configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF
cmake --build "$build" --target vortig vortan tinctor fictor
apps="$build/apps"
samples="$root/samples"
out="$build/results"
rm -rf "$out"  # every file listed at the end is this run's own
mkdir -p "$out/logs"
# Every destination is named relative to this folder: tinctor takes an
# argument after the source that holds a "-" anywhere as a flag, and the
# path of the checkout may hold some. The .x writer also keeps its
# temporary files in the working directory.
cd "$out"

step=""
fail() {
  echo "demo: $step: $*" >&2
  exit 1
}

# run LOG PROGRAM ARGUMENT...: runs a program with both its streams in
# logs/LOG.txt; a non-zero exit status stops the demo with the end of that
# log.
run() {
  local log="logs/$1.txt"
  shift
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "demo: $step: exit status $status; the end of its output ($out/$log):" >&2
    tail -n 20 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
}

# made FILE...: each file must be there and hold something.
made() {
  local file
  for file in "$@"; do
    [ -s "$file" ] || fail "$file was not written"
  done
}

# show LOG [PATTERN]: the lines of logs/LOG.txt (those that match PATTERN),
# indented.
show() {
  grep -e "${2:-}" "logs/$1.txt" | sed 's/^/   /' || true
}

begin() {
  step=$1
  echo "== $step"
}

# dump SOURCE NAME: vortig's dump of SOURCE into NAME.txt, of which the
# first lines are shown; a line that starts with "!!!" (damage) fails.
dump() {
  local source=$1 name=$2
  begin "vortig $name (dump) -> $name.txt"
  run "$name" "$apps/vortig" "$source"
  mv "logs/$name.txt" "$name.txt"
  made "$name.txt"
  if grep -q '^ *!!!' "$name.txt"; then
    fail "the dump reports damage: $(grep -m 1 '^ *!!!' "$name.txt")"
  fi
  head -n 6 "$name.txt" | sed 's/^/   /'
  echo "   ... ($(wc -l <"$name.txt") lines)"
}

# bytes FILE: its size, for the console.
bytes() {
  echo "$(wc -c <"$1") bytes"
}

# --- vortig and vortan: the sample models and their motion file ---
for model in sample_v4 sample_v3; do
  dump "$samples/models/$model.ogf" "$model.ogf"
done
dump "$samples/motions/sample_v4_extra.omf" sample_v4_extra.omf
for model in sample_v4 sample_v3; do
  src="$samples/models/$model.ogf"
  begin "vortig $model.ogf -> $model.x"
  run "${model}_x" "$apps/vortig" "$src" "$model.x"
  made "$model.x"
  echo "   wrote $model.x ($(bytes "$model.x"))"
  begin "vortan $model.ogf -> $model.pov"
  run "${model}_pov" "$apps/vortan" "$src" "$model.pov"
  made "$model.pov"
  echo "   wrote $model.pov ($(bytes "$model.pov"))"
  if [ "$model" = sample_v4 ]; then
    # It names motions\sample_v4_extra, which the export finds in samples/motions/.
    begin "vortig $model.ogf -> $model.glb (with the motion file it names, samples/motions/sample_v4_extra.omf)"
  else
    begin "vortig $model.ogf -> $model.glb"
  fi
  run "${model}_glb" "$apps/vortig" "$src" "$model.glb"
  made "$model.glb"
  if [ "$model" = sample_v4 ] && ! grep -q "^glTF: animation .* from sample_v4_extra.omf$" "logs/${model}_glb.txt"; then
    fail "no animation from samples/motions/sample_v4_extra.omf"
  fi
  show "${model}_glb" '^glTF: '
  echo "   wrote $model.glb ($(bytes "$model.glb"))"
done

# --- tinctor: the sample texture ---
begin "tinctor sample.dds -> sample.png -v"
run sample_png "$apps/tinctor" "$samples/textures/sample.dds" sample.png -v
made sample.png
show sample_png
begin "tinctor sample.dds -> sample_swapped.dds -invrgb (red and blue exchanged)"
run sample_swapped_dds "$apps/tinctor" "$samples/textures/sample.dds" sample_swapped.dds -invrgb
made sample_swapped.dds
show sample_swapped_dds
begin "tinctor sample_swapped.dds -> sample_swapped.png (to compare with sample.png)"
run sample_swapped_png "$apps/tinctor" sample_swapped.dds sample_swapped.png
made sample_swapped.png
show sample_swapped_png

# --- fictor bump: a bump pair from a normal map made here ---
# A 128x128 tangent-space normal map, +Y up: four domes on a flat plate,
# written as a plain PPM and made a PNG by tinctor.
begin "a normal map of four domes -> domes_normal.png (tinctor from domes.ppm)"
LC_ALL=C awk -v size=128 'BEGIN {
  print "P3"; print size, size; print 255
  radius = size / 5
  for (row = 0; row < size; ++row) {
    for (col = 0; col < size; ++col) {
      cx = (col < size / 2 ? 0.25 : 0.75) * size
      cy = (row < size / 2 ? 0.25 : 0.75) * size
      x = (col + 0.5 - cx) / radius; y = (cy - row - 0.5) / radius; z = 0
      if (x * x + y * y < 1) z = sqrt(1 - x * x - y * y); else { x = 0; y = 0; z = 1 }
      printf "%d %d %d\n", int(x * 127.5 + 128), int(y * 127.5 + 128), int(z * 127.5 + 128)
    }
  }
}' >domes.ppm
run domes_normal "$apps/tinctor" domes.ppm domes_normal.png
made domes_normal.png
show domes_normal
mkdir -p gamedata/textures/props
begin "fictor bump encode domes_normal.png -> gamedata/textures/props/crate_wood_bump.dds and _bump#.dds"
run bump_encode "$apps/fictor" bump encode domes_normal.png --for 'props\crate_wood' gamedata/textures/props/crate_wood_bump
made gamedata/textures/props/crate_wood_bump.dds "gamedata/textures/props/crate_wood_bump#.dds"
show bump_encode
begin "fictor bump decode crate_wood_bump.dds -> domes_decoded_normal.png, _gloss.png, _height.png"
run bump_decode "$apps/fictor" bump decode gamedata/textures/props/crate_wood_bump.dds domes_decoded
made domes_decoded_normal.png domes_decoded_gloss.png domes_decoded_height.png
show bump_decode

# --- fictor gamedata: a game folder assembled from the samples ---
# The models and the motion file as a game holds them (sample_v4 names
# motions\sample_v4_extra), the sample texture as props\crate_wood, which
# sample_v4's first mesh names, with the bump pair above, given to it by the
# textures.ltx line that the encoder printed.
begin "fictor gamedata gamedata -> gamedata_converted"
mkdir -p gamedata/meshes/models gamedata/meshes/motions
cp -- "$samples/models/sample_v4.ogf" "$samples/models/sample_v3.ogf" gamedata/meshes/models/
cp -- "$samples/motions/sample_v4_extra.omf" gamedata/meshes/motions/
cp -- "$samples/textures/sample.dds" gamedata/textures/props/crate_wood.dds
ltx_line=$(sed -n '/^textures.ltx, section \[specification\]:$/{n;p;}' logs/bump_encode.txt)
[ -n "$ltx_line" ] || fail "fictor bump encode printed no textures.ltx line"
printf '[specification]\n%s\n' "$ltx_line" >gamedata/textures/textures.ltx
run gamedata "$apps/fictor" gamedata gamedata gamedata_converted
made gamedata_converted/meshes/models/sample_v4.gltf gamedata_converted/meshes/models/sample_v4.bin \
     gamedata_converted/meshes/models/sample_v3.gltf gamedata_converted/meshes/models/sample_v3.bin \
     gamedata_converted/textures/props/crate_wood.png \
     gamedata_converted/textures/props/crate_wood_bump_normal.png \
     gamedata_converted/conversion-log.txt
show gamedata
echo "   (gamedata_converted/conversion-log.txt lists the warnings: the other textures that the"
echo "   models name, which the samples do not hold, and what the export made of their odd cases)"

# --- fictor ogf: the glTF model written back, and read again ---
begin "fictor ogf sample_v4.glb -> sample_v4_back.ogf --omf sample_v4_back.omf"
run ogf "$apps/fictor" ogf sample_v4.glb sample_v4_back.ogf --omf sample_v4_back.omf
made sample_v4_back.ogf sample_v4_back.omf
show ogf
dump sample_v4_back.ogf sample_v4_back.ogf
dump sample_v4_back.omf sample_v4_back.omf

# --- POV-Ray: a picture of vortan's scene of sample_v4 ---
# vortan's camera looks past the sample model, so the picture is taken
# through a scene of the demo's own that includes vortan's as it is and
# puts its camera, a light and a plain background after it: POV-Ray renders
# a scene through the last camera it declares (with the parse warning "More
# than one camera in scene"), and the last background. The scene holds
# nothing but the model, so every pixel that is not the background shows it.
begin "povray sample_v4.pov -> sample_v4_render.png"
cat >sample_v4_view.pov <<'SCENE'
// sample_v4.pov as vortan wrote it, seen through the demo's camera.
#include "sample_v4.pov"
camera {
  location <5.5, 4, -5>
  look_at <1, 0.9, 2>
  right x * image_width / image_height
  angle 45
}
light_source { <4, 6, -8> rgb 1 }
background { color rgb <0.75, 0.8, 0.9> }
SCENE
width=640 height=480
# -D: no display (none is needed); +FN: PNG; +A0.3: antialiasing.
run render povray +Isample_v4_view.pov +Osample_v4_render.png +FN -D -V +A0.3 +W$width +H$height
made sample_v4_render.png
# The check reads the picture back through tinctor (the PNG decoder of the
# tools, so the file left here is the one checked) into a binary PPM, whose
# header tinctor writes as "P6", "W H", "255" on three lines, and counts the
# pixels that differ from the top-left one, the background. od and awk are
# on every Debian system; an image tool may not be.
run render_check "$apps/tinctor" sample_v4_render.png render_check.ppm
made render_check.ppm
[ "$(head -n 3 render_check.ppm | tr '\n' ' ')" = "P6 $width $height 255 " ] ||
  fail "render_check.ppm does not start with the header of a ${width}x${height} picture"
read -r model_pixels all_pixels < <(tail -c $((width * height * 3)) render_check.ppm | od -An -v -tx1 -w3 |
  awk 'NR == 1 { background = $0 } $0 != background { ++differ } END { print differ + 0, NR }')
rm -f render_check.ppm
[ "$all_pixels" -eq $((width * height)) ] || fail "render_check.ppm holds $all_pixels pixels, not $((width * height))"
# A twentieth: the model fills about a sixth of this view, and a ninetieth
# of vortan's own.
if [ "$model_pixels" -eq 0 ]; then
  fail "sample_v4_render.png is a single colour: the model is not in view"
elif [ $((model_pixels * 20)) -lt "$all_pixels" ]; then
  fail "sample_v4_render.png shows the model in only $model_pixels of its $all_pixels pixels, less than a twentieth"
fi
echo "   wrote sample_v4_render.png (${width}x${height}); the model covers $model_pixels of its $all_pixels pixels"

echo
echo "Every step passed. Results are in $out:"
cat <<'LIST'
  *.ogf.txt, *.omf.txt           the dumps of the models and motion files (vortig)
  sample_v4.x, sample_v3.x       the models as DirectX .x files (vortig)
  sample_v4.pov, sample_v3.pov   the models as POV-Ray scenes (vortan)
  sample_v4.glb, sample_v3.glb   the models as glTF, sample_v4's with its motion file (vortig)
  sample.png, sample_swapped.*   the texture as PNG, and as DDS and PNG with -invrgb (tinctor)
  domes_normal.png               a normal map (from domes.ppm), encoded into
                                 gamedata/textures/props/crate_wood_bump.dds and _bump#.dds
  domes_decoded_*.png            that pair decoded back (fictor bump)
  gamedata/, gamedata_converted/ the game folder made of the samples, and its conversion (fictor gamedata)
  sample_v4_back.ogf, .omf       sample_v4.glb written back (fictor ogf)
  sample_v4_view.pov             the scene rendered: sample_v4.pov through the demo's camera (POV-Ray)
  logs/                          what each program printed
LIST
echo "The picture: $out/sample_v4_render.png"
