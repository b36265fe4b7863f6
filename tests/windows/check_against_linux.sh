#!/usr/bin/env bash
# Runs the Windows model tools under Wine next to the Linux build and checks
# that they behave alike, one check at a time:
#   check_against_linux.sh LINUX_BIN WINDOWS_BIN WORK_DIR CHECK [MODEL] -- RUNNER...
# CHECK is one of
#   model MODEL      the dump of both tools, the .x conversion with its three
#                    temporary files, the POV-Ray conversion and the glTF
#                    export of MODEL (a .glb by vortig, a .gltf with its
#                    buffer by vortan: the same bytes, though the Windows
#                    programs write materials without images until they
#                    can decode textures)
#   long_path MODEL  MODEL converted to .x through a source and a destination
#                    path longer than MAX_PATH
#   textures MODEL   both conversions with the textures that MODEL names
#                    present (maps drives R: and D: in the Wine prefix)
#   gltf_textures MODEL TEXTURE...
#                    the glTF export of MODEL in a scratch game folder
#                    (gamedata/meshes/MODEL) whose textures/ folder holds
#                    the textures MODEL names, copies of the given DDS files
#                    in turn: the .glb, and the .gltf with its buffer and
#                    PNG images, the same bytes on both
#   gamedata MODEL FILE...
#                    fictor gamedata on a scratch game folder: MODEL under
#                    meshes/props/, each FILE.omf beside it in motions/,
#                    the textures MODEL names copies of the FILE.dds in
#                    turn, the first with a bump pair that the Linux fictor
#                    encodes and textures.ltx names: the same files in OUT
#                    (all but the record, which holds times), and a second
#                    run of the Windows program that converts nothing
#   tinctor          tinctor.exe and tinctor-standalone.exe start and print
#                    their usage and missing-source text as the Linux build
#                    does
# The Windows programs get Windows paths (drive letter, backslashes); their
# console text must end every line in "\r\n" and equal the Linux text once
# "\r\n" is read as "\n"; written files must be the same byte for byte; exit
# codes must agree. WORK_DIR is made afresh. Exits 77 (skipped) when the
# drives cannot be mapped.
set -uo pipefail
linux_bin=$1 windows_bin=$2 work=$3 check=$4
shift 4
model=""
[ "${1:-}" != "--" ] && { model=$1; shift; }
textures_given=()
while [ "${1:-}" != "--" ]; do textures_given+=("$1"); shift; done
shift  # the "--"
runner=("$@")

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# Wine shows the whole Linux file system as drive Z:.
windows_path() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# Checks that a Windows console capture ends each line in "\r\n" and writes
# it with "\n" line ends to $2.
console_as_linux() {
  local raw=$1 out=$2 lf cr
  lf=$(tr -cd '\n' <"$raw" | wc -c)
  cr=$(tr -cd '\r' <"$raw" | wc -c)
  sed 's/\r$//' "$raw" >"$out"
  [ "$lf" -eq "$cr" ] && [ "$(tr -cd '\r' <"$out" | wc -c)" -eq 0 ]
}

# run_pair NAME TOOL ARGS... (ARGS may hold @SRC@ and @DEST@ markers for the
# source model and the destination file, in each platform's form)
# Runs the tool in $case_dir/linux and $case_dir/windows, then compares.
run_pair() {
  local name=$1 tool=$2 src=$3 dest=${4:-}
  local ld="$case_dir/linux/$name" wd="$case_dir/windows/$name"
  mkdir -p "$ld" "$wd"
  local largs=("$src") wargs=("$(windows_path "$src")")
  if [ -n "$dest" ]; then
    largs+=("$ld/$dest")
    wargs+=("$(windows_path "$wd/$dest")")
  fi
  (cd "$ld" && "$linux_bin/$tool" "${largs[@]}" >console.txt 2>stderr.txt; echo $? >status)
  (cd "$wd" && "${runner[@]}" "$windows_bin/$tool.exe" "${wargs[@]}" >console.raw 2>stderr.txt; echo $? >status)
  compare_runs "$case_label $name" "$ld" "$wd"
}

compare_runs() {
  local label=$1 ld=$2 wd=$3 f
  if ! console_as_linux "$wd/console.raw" "$wd/console.txt"; then
    fail "$label: console lines do not all end in CR LF"
  elif ! cmp -s "$ld/console.txt" "$wd/console.txt"; then
    fail "$label: console text differs"
    diff "$ld/console.txt" "$wd/console.txt" | head -n 10
  else
    pass
  fi
  if cmp -s "$ld/status" "$wd/status"; then pass; else fail "$label: exit status $(cat "$ld/status") on Linux, $(cat "$wd/status") on Windows"; fi
  for f in "$ld"/*; do
    # Texture files that a case made on Linux are inputs, not output.
    case $(basename "$f") in console.txt|stderr.txt|status|"R:\\"*|"D:\\"*) continue ;; esac
    if [ ! -f "$wd/$(basename "$f")" ]; then
      fail "$label: $(basename "$f") not written on Windows"
    elif cmp -s "$f" "$wd/$(basename "$f")"; then
      pass
    else
      fail "$label: $(basename "$f") differs"
    fi
  done
}

# Each check runs its pairs in $case_dir, labelled $case_label in failures.
check_model() {
  case_label=$(basename "$model")
  case_dir=$work
  run_pair vortig_dump vortig "$model"
  run_pair vortan_dump vortan "$model"
  run_pair vortig_x vortig "$model" model.x
  run_pair vortan_pov vortan "$model" model.pov
  run_pair vortig_glb vortig "$model" model.glb
  run_pair vortan_gltf vortan "$model" model.gltf
}

# A source and a destination beyond MAX_PATH (260 characters).
check_long_path() {
  local long_dir="$work/long"
  for _ in 1 2 3 4 5 6; do long_dir="$long_dir/$(printf 'level%045d' 0)"; done
  mkdir -p "$long_dir"
  cp "$model" "$long_dir/model.ogf"
  case_label="long path"
  case_dir="$work/long_path"
  mkdir -p "$case_dir/linux/vortig_x" "$case_dir/windows/vortig_x"
  (cd "$case_dir/linux/vortig_x" && "$linux_bin/vortig" "$long_dir/model.ogf" "$long_dir/linux.x" \
     >console.txt 2>stderr.txt; echo $? >status; mv "$long_dir/linux.x" model.x)
  (cd "$case_dir/windows/vortig_x" && "${runner[@]}" "$windows_bin/vortig.exe" "$(windows_path "$long_dir/model.ogf")" \
     "$(windows_path "$long_dir/windows.x")" >console.raw 2>stderr.txt; echo $? >status
   [ -f "$long_dir/windows.x" ] && mv "$long_dir/windows.x" model.x)
  if [ "$(windows_path "$long_dir/model.ogf" | wc -c)" -le 260 ]; then
    fail "long path: the test path is not longer than MAX_PATH"
  fi
  compare_runs "long path vortig_x" "$case_dir/linux/vortig_x" "$case_dir/windows/vortig_x"
}

# The textures that a model names, present under the writers' fixed
# folders: on Windows absolute paths on drives R: (vortig) and D: (vortan),
# mapped for this check to folders of the work directory in the Wine prefix
# (the runner's third word); on Linux file names in the working directory.
# Every texture but the first is made, so both kinds of material show.
check_textures() {
  prefix=${runner[2]:-}
  if [ ! -d "$prefix/dosdevices" ] || [ -e "$prefix/dosdevices/r:" ] || [ -e "$prefix/dosdevices/d:" ]; then
    echo "skipped: the Wine prefix ${prefix:-(none)} has no drive folder, or has drives R: or D: already"
    exit 77
  fi
  local textures texture windows_name
  mapfile -t textures < <("$linux_bin/vortig" "$model" | sed -n 's/^ \* 0x02 OGF_TEXTURE: \(.*\)\.dds$/\1/p')
  [ "${#textures[@]}" -ge 2 ] || fail "textures present: $(basename "$model") names fewer than two textures"
  case_label="textures present"
  case_dir="$work/textures"
  local drive_r="$work/drive_r" drive_d="$work/drive_d"
  mkdir -p "$case_dir/linux/vortig_x" "$case_dir/linux/vortan_pov" "$drive_r" "$drive_d"
  for texture in "${textures[@]:1}"; do
    : >"$case_dir/linux/vortig_x/R:\STK\SDK_STK1\level_editor\gamedata\textures\\$texture.dds"
    : >"$case_dir/linux/vortan_pov/D:\_\2013\vortan\textures\\$texture.png"
    windows_name=${texture//\\//}
    mkdir -p "$(dirname "$drive_r/STK/SDK_STK1/level_editor/gamedata/textures/$windows_name")" \
             "$(dirname "$drive_d/_/2013/vortan/textures/$windows_name")"
    : >"$drive_r/STK/SDK_STK1/level_editor/gamedata/textures/$windows_name.dds"
    : >"$drive_d/_/2013/vortan/textures/$windows_name.png"
  done
  # The drives go again however the check ends, so that no later run finds
  # them mapped.
  trap 'rm -f "$prefix/dosdevices/r:" "$prefix/dosdevices/d:"' EXIT
  ln -s "$drive_r" "$prefix/dosdevices/r:"
  ln -s "$drive_d" "$prefix/dosdevices/d:"
  run_pair vortig_x vortig "$model" model.x
  run_pair vortan_pov vortan "$model" model.pov
  rm -f "$prefix/dosdevices/r:" "$prefix/dosdevices/d:"
  if ! grep -q 'TextureFilename {' "$case_dir/windows/vortig_x/model.x" ||
     ! grep -q 'R:\\STK' "$case_dir/windows/vortig_x/model.x"; then
    fail "textures present: the .x file names no texture"
  fi
}

# The glTF export with the textures found: the game folder's layout, the
# model under meshes/, its textures under textures/ (NAME with a folder for
# each backslash), each a copy of one of the given DDS files.
check_gltf_textures() {
  local textures texture i=0
  [ "${#textures_given[@]}" -gt 0 ] || { fail "gltf textures: no texture files given"; return; }
  mapfile -t textures < <("$linux_bin/vortig" "$model" | sed -n 's/^ \* 0x02 OGF_TEXTURE: \(.*\)\.dds$/\1/p')
  local gamedata="$work/gamedata"
  mkdir -p "$gamedata/meshes"
  cp "$model" "$gamedata/meshes/model.ogf"
  for texture in "${textures[@]}"; do
    texture=${texture//\\//}
    mkdir -p "$(dirname "$gamedata/textures/$texture")"
    cp "${textures_given[$((i % ${#textures_given[@]}))]}" "$gamedata/textures/$texture.dds"
    i=$((i + 1))
  done
  case_label="gltf textures"
  case_dir="$work/gltf"
  run_pair vortig_glb vortig "$gamedata/meshes/model.ogf" model.glb
  run_pair vortan_gltf vortan "$gamedata/meshes/model.ogf" model.gltf
  if ! grep -q 'embedded' "$case_dir/windows/vortig_glb/console.txt"; then
    fail "gltf textures: no texture embedded"
  fi
}

check_gamedata() {
  local gamedata="$work/gamedata" file textures texture i=0 dds=()
  mkdir -p "$gamedata/meshes/props/motions"
  cp "$model" "$gamedata/meshes/props/"
  for file in "${textures_given[@]}"; do
    case $file in
      *.omf) cp "$file" "$gamedata/meshes/props/motions/" ;;
      *.dds) dds+=("$file") ;;
    esac
  done
  [ "${#dds[@]}" -gt 0 ] || { fail "gamedata: no texture files given"; return; }
  mapfile -t textures < <("$linux_bin/vortig" "$model" | sed -n 's/^ \* 0x02 OGF_TEXTURE: \(.*\)\.dds$/\1/p')
  for texture in "${textures[@]}"; do
    texture=${texture//\\//}
    mkdir -p "$(dirname "$gamedata/textures/$texture")"
    cp "${dds[$((i % ${#dds[@]}))]}" "$gamedata/textures/$texture.dds"
    i=$((i + 1))
  done
  # The first texture gets a pair, from its own picture.
  "$linux_bin/tinctor" "${dds[0]}" "$work/normal.png" >/dev/null
  "$linux_bin/fictor" bump encode "$work/normal.png" "$gamedata/textures/${textures[0]//\\//}_bump" >/dev/null
  printf '[specification]\n%s = bump_mode[use:%s_bump], material[0.00]\n' "${textures[0]}" "${textures[0]}" \
    >"$gamedata/textures/textures.ltx"
  local ld="$work/linux" wd="$work/windows"
  mkdir -p "$ld" "$wd"
  "$linux_bin/fictor" gamedata "$gamedata" "$ld/out" -j 2 --quiet >"$ld/console.txt" 2>&1
  echo $? >"$ld/status"
  (cd "$wd" && "${runner[@]}" "$windows_bin/fictor.exe" gamedata "$(windows_path "$gamedata")" \
     "$(windows_path "$wd/out")" -j 2 --quiet >console.raw 2>&1; echo $? >status)
  case_label="gamedata"
  if console_as_linux "$wd/console.raw" "$wd/console.txt" && cmp -s "$ld/console.txt" "$wd/console.txt"; then
    pass
  else
    fail "gamedata: console text differs"
    head -n 5 "$wd/console.raw"
  fi
  if cmp -s "$ld/status" "$wd/status" && [ "$(cat "$ld/status")" = 0 ]; then pass; else
    fail "gamedata: exit status $(cat "$ld/status") on Linux, $(cat "$wd/status") on Windows"
  fi
  local out_files
  mapfile -t out_files < <(cd "$ld/out" && find . -type f ! -name conversion-record.json | sort)
  [ "${#out_files[@]}" -gt 4 ] || fail "gamedata: only ${#out_files[@]} files written on Linux"
  for file in "${out_files[@]}"; do
    if cmp -s "$ld/out/$file" "$wd/out/$file"; then pass; else fail "gamedata: $file differs or is missing"; fi
  done
  if [ "$(cd "$wd/out" && find . -type f ! -name conversion-record.json | sort)" = "$(printf '%s\n' "${out_files[@]}")" ]; then
    pass
  else
    fail "gamedata: the Windows program wrote other files"
  fi
  # The record read back on Windows: nothing to do the second time.
  (cd "$wd" && "${runner[@]}" "$windows_bin/fictor.exe" gamedata "$(windows_path "$gamedata")" \
     "$(windows_path "$wd/out")" >again.raw 2>&1)
  if grep -q '^fictor gamedata: 0 files converted, ' "$wd/again.raw"; then pass; else
    fail "gamedata: the second run converted again"
    head -n 3 "$wd/again.raw"
  fi
}

# tinctor.exe loads with the system's Direct3D 9 and D3DX9, and
# tinctor-standalone.exe without them; both print as the Linux build does
# before they need a device.
check_tinctor() {
  local tool name ld wd args
  case_dir=$work
  for tool in tinctor tinctor-standalone; do
    case_label=$tool
    for name in usage missing_source; do
      ld="$case_dir/linux/$name" wd="$case_dir/$tool/$name"
      mkdir -p "$ld" "$wd"
      args=()
      [ "$name" = missing_source ] && args=('Z:\no such folder\texture.dds' out.png)
      [ -f "$ld/status" ] || (cd "$ld" && "$linux_bin/tinctor" "${args[@]}" >console.txt 2>stderr.txt; echo $? >status)
      (cd "$wd" && "${runner[@]}" "$windows_bin/$tool.exe" "${args[@]}" >console.raw 2>stderr.txt; echo $? >status)
      compare_runs "$tool $name" "$ld" "$wd"
    done
  done
}

rm -rf "$work"
mkdir -p "$work"
case $check in
  model|long_path|textures|gltf_textures|gamedata)
    [ -f "$model" ] || { echo "no model file: ${model:-(none given)}"; exit 1; }
    "check_$check" ;;
  tinctor) check_tinctor ;;
  *) echo "unknown check: $check"; exit 1 ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
