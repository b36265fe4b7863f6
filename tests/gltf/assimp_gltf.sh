#!/usr/bin/env bash
# Loads glTF files in the Open Asset Import Library (`assimp info`, with its
# default post-processing, as a program built on it would) and, when asked,
# checks the bone and animation counts that it reads.
#
#   assimp_gltf.sh [--bones N] [--animations N] PATH...
#
# A PATH is a .glb or .gltf file, or a folder, in which every .glb and .gltf
# file (in any case, in subfolders too) is checked; a folder that holds none
# is a failure. Exit status 0 when every file loads with the counts asked
# for, 1 otherwise, 2 for a wrong command line.
#
# The bone count: `assimp info` prints no skeleton's bone count. Its
# "Bones:" line adds up the bones of its meshes (each glTF primitive is one
# of its meshes), and it gives every skinned primitive each joint of the
# skin as a bone, weighted there or not. So the count checked is the bone
# figure of the rows of its mesh table ("[vertices / bones / faces |
# types]"): each row must show N, or 0 for a mesh written unskinned, and
# with N above 0 one row at least must show N. The counts are read from the
# import as it is (`--raw`): the default post-processing limits the bones
# that weigh on a vertex to four and drops bones left without weight, which
# would hide a joint of the skin.
#
# assimp 5.2 opens the URIs of a .gltf's buffers and images as file names,
# without percent-decoding them (a blank, written %20, is not found). A
# .gltf whose URIs hold a % is therefore loaded from a scratch folder that
# gives each side file its URI's text as its name (symbolic links to the
# real files); the validator checks the URIs themselves.
set -euo pipefail
bones="" animations=""
while [ $# -gt 0 ]; do
  case $1 in
    --bones) bones=$2; shift 2 ;;
    --animations) animations=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# = 0 ]; then
  echo "usage: assimp_gltf.sh [--bones N] [--animations N] PATH..." >&2
  exit 2
fi

scratch="" views=0
cleanup() { if [ -n "$scratch" ]; then rm -rf -- "$scratch"; fi; }
trap cleanup EXIT

# Sets `loadable` to the path to hand to assimp for FILE: FILE itself, or
# its stand-in in the scratch folder, with the side files under their
# URIs' text.
find_loadable_path() {
  local file=$1 folder name view uri decoded
  loadable=$file
  name=$(basename -- "$file")
  if [[ ! $name =~ \.[gG][lL][tT][fF]$ ]] || ! grep -q '"uri"[[:space:]]*:[[:space:]]*"[^"]*%' -- "$file"; then
    return
  fi
  folder=$(cd "$(dirname -- "$file")" && pwd)
  [ -n "$scratch" ] || scratch=$(mktemp -d)
  views=$((views + 1))
  mapfile -t uris < <(grep -o '"uri"[[:space:]]*:[[:space:]]*"[^"]*"' -- "$file" |
                      sed 's/^"uri"[[:space:]]*:[[:space:]]*"//; s/"$//')
  # A URI that climbs ("../../textures/a.png", as the game folder
  # conversion writes them) stays inside the view: the file stands as many
  # folders deep as the highest climb.
  local depth=0 climb rest view_root
  for uri in "${uris[@]}"; do
    climb=0 rest=$uri
    while [[ $rest == ../* ]]; do climb=$((climb + 1)); rest=${rest#../}; done
    [ "$climb" -le "$depth" ] || depth=$climb
  done
  view_root="$scratch/$views" view=$view_root
  for ((climb = 0; climb < depth; climb++)); do view+="/d$climb"; done
  mkdir -p "$view"
  ln -s -- "$folder/$name" "$view/$name"
  for uri in "${uris[@]}"; do
    case $uri in data:*|*://*) continue ;; esac
    decoded=$(printf '%b' "${uri//%/\\x}")
    mkdir -p "$view/$(dirname -- "$uri")"
    ln -sf -- "$folder/$decoded" "$view/$uri"
  done
  loadable="$view/$name"
}

# Checks one file; prints one line, and assimp's last lines on a failure.
check_file() {
  local file=$1 info status=0 problems=() rows row_bones found_animations
  # assimp tells formats apart by their content, not by the name: a .x
  # file named .glb would load. So the file must be glTF to begin with.
  if [[ $file =~ \.[gG][lL][bB]$ ]] && [ "$(head -c 4 -- "$file")" != glTF ]; then
    echo "FAIL $file: not a binary glTF file (it does not begin with glTF)"
    return 1
  fi
  if [[ $file =~ \.[gG][lL][tT][fF]$ ]] && [ "$(tr -d ' \t\r\n' <"$file" | head -c 1)" != "{" ]; then
    echo "FAIL $file: not a glTF JSON file (it does not begin with {)"
    return 1
  fi
  find_loadable_path "$file"
  info=$(assimp info "$loadable" 2>&1) || status=$?
  if [ "$status" != 0 ] || ! grep -q '^Meshes:  (name)' <<<"$info"; then
    echo "FAIL $file: assimp cannot load it (status $status)"
    grep -v -e '^[0-9.]* %$' -e '^Launching asset import' -e '^Validating postprocessing' <<<"$info" |
      tail -4 | sed 's/^/     /'
    return 1
  fi
  info=$(assimp info "$loadable" --raw 2>&1) || status=$?
  if [ "$status" != 0 ]; then
    echo "FAIL $file: assimp cannot load it without post-processing (status $status)"
    return 1
  fi
  found_animations=$(sed -n 's/^Animations: *\([0-9]*\)$/\1/p' <<<"$info")
  # The mesh table: from its heading to the first blank line.
  rows=$(sed -n '/^Meshes:  (name)/,/^$/{ s/^ *[0-9][0-9]* (.*): \[[0-9]* \/ \([0-9]*\) \/ [0-9]* | [^]]*\]$/\1/p; }' <<<"$info" |
         paste -sd ' ' | sed 's/ /, /g')
  if [ -n "$animations" ] && [ "$found_animations" != "$animations" ]; then
    problems+=("animations ${found_animations:-none}, expected $animations")
  fi
  if [ -n "$bones" ]; then
    local mismatch=0 skinned=0
    for row_bones in ${rows//,/}; do
      if [ "$row_bones" = "$bones" ]; then skinned=1; elif [ "$row_bones" != 0 ]; then mismatch=1; fi
    done
    if [ -z "$rows" ] || [ "$mismatch" = 1 ] || { [ "$bones" != 0 ] && [ "$skinned" = 0 ]; }; then
      problems+=("bones per mesh ${rows:-none (no mesh)}, expected $bones (0 in a mesh written unskinned)")
    fi
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    echo "FAIL $file: assimp reads $(printf '%s; ' "${problems[@]}" | sed 's/; $//')"
    return 1
  fi
  echo "ok   $file: assimp loads it: animations ${found_animations:-none}, bones per mesh ${rows:-none (no mesh)}"
}

passed=0 failed=0
for given in "$@"; do
  if [ -d "$given" ]; then
    mapfile -d '' files < <(find "$given" -type f \( -iname '*.glb' -o -iname '*.gltf' \) -print0 | sort -z)
    if [ ${#files[@]} = 0 ]; then
      echo "FAIL $given: the folder holds no .glb or .gltf file"
      failed=$((failed + 1))
    fi
  else
    files=("$given")
  fi
  for file in "${files[@]}"; do
    if check_file "$file"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
