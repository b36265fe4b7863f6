#!/usr/bin/env bash
# Builds the three tools (in build-demo) and runs them on the bundled
# samples: a dump and the conversions of each sample model (.x, POV-Ray,
# glTF with the sample motion file the v4 model names), a dump of the
# sample motion file, and a texture conversion. SKIP_SETUP=1 installs nothing (scripts/setup.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
"$root/scripts/setup.sh"
build="$root/build-demo"
configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF
cmake --build "$build" --target vortig vortan tinctor
out="$build/results"
mkdir -p "$out"
cd "$out"  # the .x writer keeps its temporary files in the working directory
for model in sample_v4 sample_v3; do
  src="$root/samples/models/$model.ogf"
  echo "== vortig $model.ogf (dump)"
  "$build/apps/vortig" "$src"
  echo "== vortig $model.ogf -> $out/$model.x"
  "$build/apps/vortig" "$src" "$out/$model.x"
  echo
  echo "== vortan $model.ogf -> $out/$model.pov"
  "$build/apps/vortan" "$src" "$out/$model.pov"
  echo
  echo "== vortig $model.ogf -> $out/$model.glb"
  "$build/apps/vortig" "$src" "$out/$model.glb"
done
echo "== vortig sample_v4_extra.omf (dump)"
"$build/apps/vortig" "$root/samples/motions/sample_v4_extra.omf"
echo "== tinctor sample.dds -> $out/sample.png"
"$build/apps/tinctor" "$root/samples/textures/sample.dds" "$out/sample.png" -v
echo "== tinctor sample.dds -> $out/sample_swapped.dds -invrgb"
"$build/apps/tinctor" "$root/samples/textures/sample.dds" "$out/sample_swapped.dds" -invrgb
echo "Results are in $out"
