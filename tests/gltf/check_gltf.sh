#!/usr/bin/env bash
# The checks that every glTF file the tests write must pass: Khronos'
# glTF-Validator with no error and no warning (validate_gltf.mjs), and
# assimp loading it, with the bone and animation counts expected when they
# are given (assimp_gltf.sh). Two forms:
#
#   check_gltf.sh NODE VALIDATOR_PREFIX folder FOLDER [BONES ANIMATIONS]
#       checks every .glb and .gltf file in FOLDER (and its subfolders),
#       written there by a test program
#   check_gltf.sh NODE VALIDATOR_PREFIX export WORK_DIR VORTIG VORTAN BONES ANIMATIONS MODEL [MOTION...]
#       empties WORK_DIR and, working there, converts MODEL (with the
#       motion files) with each tool into a .glb and a .gltf, whose names
#       hold a blank ("NAME vortig.glb", "NAME vortig.gltf", the same for
#       vortan), then checks the four files; each conversion must exit 0
#
# Exit status 0 when everything passes, 1 otherwise, 2 for a wrong command
# line.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage() {
  sed -n 's/^#   check_gltf.sh /usage: check_gltf.sh /p' "${BASH_SOURCE[0]}" >&2
  exit 2
}
[ $# -ge 4 ] || usage
node=$1 validator_prefix=$(realpath -- "$2") form=$3
shift 3
counts=()
case $form in
  folder)
    [ $# = 1 ] || [ $# = 3 ] || usage
    paths=("$1")
    [ $# = 1 ] || counts=(--bones "$2" --animations "$3")
    ;;
  export)
    [ $# -ge 6 ] || usage
    workdir=$1 counts=(--bones "$4" --animations "$5")
    # Absolute, since the conversions run in WORK_DIR.
    vortig=$(realpath -- "$2") vortan=$(realpath -- "$3") model=$(realpath -- "$6")
    shift 6
    motions=()
    for motion in "$@"; do motions+=("$(realpath -- "$motion")"); done
    name=$(basename -- "$model")
    name=${name%.*}
    rm -rf -- "$workdir"
    mkdir -p -- "$workdir"
    cd -- "$workdir"
    paths=()
    failed=0
    for tool in "$vortig" "$vortan"; do
      for extension in glb gltf; do
        out="$name $(basename -- "$tool").$extension"
        status=0
        "$tool" "$model" "$out" "${motions[@]}" >"$out.console" 2>&1 || status=$?
        if [ "$status" != 0 ] || [ ! -f "$out" ]; then
          echo "FAIL $out: $(basename -- "$tool") exits with status $status$([ -f "$out" ] || echo ", no file written")"
          tail -5 "$out.console" | sed 's/^/     /'
          failed=1
        else
          paths+=("$out")
        fi
      done
    done
    [ "$failed" = 0 ] || exit 1
    ;;
  *) usage ;;
esac

status=0
"$node" "$here/validate_gltf.mjs" "$validator_prefix" "${paths[@]}" || status=1
"$here/assimp_gltf.sh" "${counts[@]}" "${paths[@]}" || status=1
exit "$status"
