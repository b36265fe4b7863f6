#!/usr/bin/env bash
# Converts models with vortig and vortan and hands the results to real
# consumers: the Open Asset Import Library must load each .x file with the
# face count that the model's index chunks give, and POV-Ray 3.7 must parse
# and render each scene.
#
#   check_consumers.sh VORTIG VORTAN TEXTURE_DIR WORK_DIR MODEL...
#
# WORK_DIR is emptied and becomes the working directory of the conversions
# (the .x writer keeps its temporary files there), with a copy of the
# texture files in TEXTURE_DIR that the models name. Each model must exist.
set -euo pipefail
vortig=$1 vortan=$2 textures=$3 workdir=$4
shift 4
pov_include=/usr/share/povray-3.7/include
failures=0
rm -rf "$workdir"
mkdir -p "$workdir"
cp -- "$textures"/* "$workdir"/
cd "$workdir"
for model in "$@"; do
  if [ ! -f "$model" ]; then
    echo "FAIL $model: no such model"
    failures=$((failures + 1))
    continue
  fi
  name=$(basename "$model" .ogf)
  # The dump lists every index chunk; each gives count / 3 whole faces.
  expected=$("$vortig" "$model" | sed -n 's/^ \* 0x04 OGF_INDICES: indices=\([0-9]*\)$/\1/p' |
             awk '{ faces += int($1 / 3) } END { print faces + 0 }')
  "$vortig" "$model" "$name.x" >/dev/null
  "$vortan" "$model" "$name.pov" >/dev/null
  info=$(assimp info "$name.x" 2>&1) || { echo "FAIL $name.x: assimp cannot load it"; echo "$info" | tail -5; failures=$((failures + 1)); }
  faces=$(echo "$info" | sed -n 's/^Faces: *\([0-9]*\)$/\1/p')
  if [ "$faces" != "$expected" ]; then
    echo "FAIL $name.x: assimp reads ${faces:-no} faces, the model has $expected"
    failures=$((failures + 1))
  fi
  if ! render=$(povray +I"$name.pov" +O/dev/null +W32 +H24 -D -GA +L"$pov_include" 2>&1); then
    echo "FAIL $name.pov: POV-Ray does not render it"
    echo "$render" | grep -iE -A3 'error|warning' | head -20
    failures=$((failures + 1))
  fi
  echo "checked $name: $expected faces"
done
[ "$failures" = 0 ]
