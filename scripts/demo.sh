#!/usr/bin/env bash
# Builds the three tools and runs them on the bundled samples: a dump and a
# conversion of each sample model, and a texture conversion.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vortig vortan tinctor
out="$root/build/demo"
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
done
echo "== tinctor sample.dds -> $out/sample.png"
"$build/apps/tinctor" "$root/samples/textures/sample.dds" "$out/sample.png" -v
echo "== tinctor sample.dds -> $out/sample_swapped.dds -invrgb"
"$build/apps/tinctor" "$root/samples/textures/sample.dds" "$out/sample_swapped.dds" -invrgb
echo "Results are in $out"
