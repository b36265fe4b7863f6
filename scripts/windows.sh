#!/usr/bin/env bash
# Builds the tools for 64-bit (x64) and 32-bit (x86) Windows with the
# MinGW-w64 cross compilers, runs the Windows tests under Wine and writes
# dist/xray-asset-tools-windows-x64.zip and dist/xray-asset-tools-windows-x86.zip:
# vortig.exe, vortan.exe, tinctor.exe (on the system's Direct3D 9 and D3DX9),
# tinctor-standalone.exe (on the software stand-in, no DirectX runtime) and
# fictor.exe (the bump maps).
# The image codecs' libraries (libpng, libjpeg-turbo, libsquish) are built
# for Windows first from Debian's sources, once per version
# (scripts/windows-libraries.sh, build-windows-libs/).
#
# The tests: every GoogleTest suite but the consumer check (the model
# tools', the platform layer's, the image codecs', the stand-in's, the bump
# maps' and fictor's, and tinctor's on both Direct3D implementations), a check of the Windows
# programs against the Linux build on the sample and real models
# (tests/windows/check_against_linux.sh), and the differential test of
# tinctor.exe (Wine's D3DX9, on a virtual X display) and
# tinctor-standalone.exe against the Linux tinctor
# (tests/windows/tinctor_differential.sh), whose tables are printed at the
# end. Tests that need what Wine does not implement are listed as
# skipped, with the reason.
#
# Each architecture runs under Wine of its own kind, in a prefix of its own
# (build-windows-ARCH/wineprefix) made for it: x64 under 64-bit Wine
# (wine64, wineserver64, WINEARCH=win64), x86 under 32-bit Wine (wine,
# wineserver32, WINEARCH=win32), the whole suite on both. A prefix of the
# other kind, which an older run may have left, is made anew. 32-bit Wine is
# Debian's wine32, from the i386 architecture, with 32-bit Mesa for Wine's
# Direct3D 9: in CI (CI=true) or with WINDOWS_INSTALL_WINE32=1 the script
# installs them (dpkg --add-architecture i386). In CI every x86 test must
# run: when these packages are missing, when 32-bit Wine does not start,
# when no test ran, or when a test is skipped on x86 that x64 runs, the
# script fails. Elsewhere, without wine32, the x86 build is made and its
# tests are reported as not run.
#   WARNINGS_AS_ERRORS=ON  fail the builds on any compiler warning (CI sets it)
#   SKIP_SETUP=1           install nothing (scripts/setup.sh, nor wine32)
#   CI=true                install wine32, and fail unless the x86 tests all run
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start=$(date +%s)
phase_start=$start
timings=()
phase_done() {
  local now
  now=$(date +%s)
  timings+=("$1: $((now - phase_start)) s")
  phase_start=$now
}

"$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 zip unzip xvfb imagemagick \
  dpkg-dev nasm libz-mingw-w64-dev
phase_done "packages"

# wine32 means adding the i386 architecture to the machine's package lists,
# so only CI, which runs on a machine of its own, does it unasked. Wine's
# Direct3D 9, on which tinctor.exe makes its device, draws through the
# OpenGL of its own architecture: 32-bit Mesa too (wine32 only recommends
# it).
wine32_loader=/usr/lib/wine/wine
wine32_packages=(wine32:i386 libgl1:i386 libgl1-mesa-dri:i386)
x86_required=false
[ "${CI:-}" = true ] && x86_required=true
wine32_missing() {
  local p
  for p in "${wine32_packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || echo "$p"; done
}
mapfile -t missing < <(wine32_missing)
if [ "${#missing[@]}" -gt 0 ] && [ "${SKIP_SETUP:-0}" != 1 ] &&
   { $x86_required || [ "${WINDOWS_INSTALL_WINE32:-0}" = 1 ]; }; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "== installing ${missing[*]} for the x86 tests"
  install_log="$root/build-windows-x86/wine32-install.log"
  mkdir -p "$root/build-windows-x86"
  if ! { $sudo dpkg --add-architecture i386 &&
         DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
       >"$install_log" 2>&1; then
    echo "wine32 could not be installed (see $install_log)"
  fi
  mapfile -t missing < <(wine32_missing)
  phase_done "wine32 installation"
fi

# The Linux programs that the Windows ones are checked against, and the
# pixel comparison of the differential test.
linux_build="$root/build-windows-linux"
configure_build "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=ON \
  -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$linux_build" --target vortig vortan tinctor fictor compare_textures
phase_done "Linux reference build"

bash "$root/scripts/windows-libraries.sh" x64 x86
phase_done "Windows libraries"

# Only Windows' own DLLs may be imported; tinctor.exe also takes Direct3D 9
# and the DirectX 9 runtime's D3DX9 (tinctor-standalone.exe does not).
check_imports() {
  local objdump=$1 exe=$2 allowed=" kernel32.dll msvcrt.dll user32.dll "
  [ "$(basename "$exe")" = tinctor.exe ] && allowed+="d3d9.dll d3dx9_43.dll "
  local dll bad=0
  while read -r dll; do
    case "$allowed" in
      *" ${dll,,} "*) ;;
      *) echo "$(basename "$exe") imports $dll"; bad=1 ;;
    esac
  done < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  return $bad
}

mkdir -p "$root/dist"
status=0
results=()
reports=()
# Without 32-bit Mesa, tinctor.exe's tests fail under 32-bit Wine; this
# says why.
if [ "${#missing[@]}" -gt 0 ] && [ -x "$wine32_loader" ]; then
  results+=("Windows x86: not installed: ${missing[*]}")
  if $x86_required; then status=1; fi
fi

# tinctor.exe opens a window for its Direct3D device: the Wine programs run
# on a virtual X server of their own (Xvfb picks a free display number).
xvfb_pid=""
stop_display() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap stop_display EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
if [ -s "$display_file" ]; then
  export DISPLAY=":$(cat "$display_file")"
else
  echo "Xvfb did not start: tinctor's tests under Wine will fail to make a device"
fi
rm -f "$display_file"

# Lists the tests that GoogleTest skipped, each with its reason, from
# CTest's log (LastTest.log, $1), then those that CTest itself skipped (a
# check that exits 77), from CTest's output ($2), with the reason the check
# printed ("skipped: ...").
skipped_tests() {
  tr -d '\r' <"$1" | awk '
    /^\[ RUN      \]/ { reason = ""; collecting = 0; next }
    /: Skipped$/ { collecting = 1; next }
    /^\[  SKIPPED \] .* \(/ { name = $4; print "  " name ": " reason; collecting = 0; next }
    collecting { reason = reason (reason == "" ? "" : " ") $0 }'
  local name reason
  while read -r name; do
    reason=$(tr -d '\r' <"$1" | awk -v name="$name" '
      /^[0-9]+\/[0-9]+ Testing: / { inside = ($3 == name); next }
      inside && /^skipped: / { print substr($0, 10); exit }')
    echo "  $name: ${reason:-skipped by the check}"
  done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$2")
}
# The names alone, one a line, sorted.
skipped_names() { sed -n 's/^  \([^:]*\): .*/\1/p' <<<"$1" | sort -u; }
# Records that the tests of an architecture did not run; in CI that fails
# the script for x86 too.
not_run() {
  local arch=$1 reason=$2
  if [ "$arch" = x64 ] || $x86_required; then
    results+=("Windows $arch: built and packaged; tests NOT RUN ($reason): a failure")
    status=1
  else
    results+=("Windows $arch: built and packaged; tests not run ($reason)")
  fi
}
skipped_x64=""
for arch in x64 x86; do
  if [ "$arch" = x64 ]; then
    toolchain="$root/cmake/mingw-x86_64.cmake" triplet=x86_64-w64-mingw32
    loader=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64 winearch=win64
  else
    toolchain="$root/cmake/mingw-i686.cmake" triplet=i686-w64-mingw32
    loader=$wine32_loader wineserver=/usr/lib/wine/wineserver32 winearch=win32
  fi
  build="$root/build-windows-$arch"
  prefix="$build/wineprefix"
  echo "== Windows $arch: build"
  library_prefixes=$(cat "$root/build-windows-libs/$arch/prefixes")
  # A new library version is installed in a folder of its own: a
  # configuration made with other folders is made afresh, so that nothing it
  # found points into folders that are gone.
  cache="$build/CMakeCache.txt"
  if [ -f "$cache" ] && grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$cache" &&
     ! grep -qxF "WINDOWS_LIBRARY_PREFIXES:STRING=$library_prefixes" "$cache"; then
    rm "$cache"
  fi
  configure_build "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DLINUX_REFERENCE_DIR="$linux_build/apps" -DLINUX_COMPARE_TEXTURES="$linux_build/tests/windows/compare_textures" \
    -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}" \
    -DWINDOWS_LIBRARY_PREFIXES="$library_prefixes" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tests/windows/wine_run.sh;$loader;$prefix"
  cmake --build "$build" -j 2

  package="$build/package"
  rm -rf "$package"
  mkdir -p "$package"
  tools=(vortig vortan tinctor tinctor-standalone fictor)
  for tool in "${tools[@]}"; do
    "$triplet-strip" -o "$package/$tool.exe" "$build/apps/$tool.exe"
    if ! check_imports "$triplet-objdump" "$package/$tool.exe"; then status=1; fi
  done
  # Windows users read it in Notepad: CR LF line ends.
  sed 's/$/\r/' "$root/scripts/windows-readme.txt" >"$package/README.txt"
  zip_file="$root/dist/xray-asset-tools-windows-$arch.zip"
  rm -f "$zip_file"
  (cd "$package" && zip -q -X "$zip_file" "${tools[@]/%/.exe}" README.txt)
  unzip -l "$zip_file"
  phase_done "$arch build and package"

  if [ ! -x "$loader" ] || [ ! -x "$wineserver" ]; then
    not_run "$arch" "Wine for $arch is not installed: no $loader or $wineserver"
    continue
  fi
  # Wine's server makes a new prefix of its own kind: a 64-bit server, or
  # one started without WINEARCH=win32, makes a 64-bit prefix, in which
  # 32-bit Wine refuses to start ("WINEARCH set to win32 but ... is a 64-bit
  # installation"). A prefix of the other kind is made anew.
  wine_env=(env WINEPREFIX="$prefix" WINEARCH="$winearch")
  if [ -f "$prefix/system.reg" ] && ! grep -qx "#arch=$winearch" "$prefix/system.reg"; then
    echo "== Windows $arch: the Wine prefix is not a $winearch one; it is made anew"
    "${wine_env[@]}" "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
  fi
  # One Wine server for the whole run: Debian's wrapper starts it without
  # persistence, so each of some hundred program starts would pay a second
  # for a new one.
  new_prefix=false
  [ -d "$prefix" ] || new_prefix=true
  mkdir -p "$prefix"
  "${wine_env[@]}" "$wineserver" -p || true
  if $new_prefix; then
    echo "== Windows $arch: new Wine prefix"
    "$root/tests/windows/wine_run.sh" "$loader" "$prefix" wineboot.exe --init >/dev/null 2>&1 || true
    phase_done "$arch Wine prefix"
  fi
  # A virtual desktop: without a window manager Wine waits two seconds for
  # each top-level window to be mapped and withdrawn, as it would for one.
  # It takes effect when the desktop starts, hence the new server.
  for key in 'HKCU\Software\Wine\Explorer /v Desktop /d Default' 'HKCU\Software\Wine\Explorer\Desktops /v Default /d 1024x768'; do
    # shellcheck disable=SC2086 # the key is split into reg.exe's words on purpose
    "$root/tests/windows/wine_run.sh" "$loader" "$prefix" reg.exe add $key /f >/dev/null 2>&1 || true
  done
  "${wine_env[@]}" "$wineserver" -k || true
  "${wine_env[@]}" "$wineserver" -p || true
  # Wine's own command interpreter tells whether Wine runs here at all, apart
  # from the programs under test.
  probe=0
  "$root/tests/windows/wine_run.sh" "$loader" "$prefix" cmd.exe /c exit 7 >"$build/wine-probe.log" 2>&1 </dev/null ||
    probe=$?
  if [ "$probe" -ne 7 ]; then
    "${wine_env[@]}" "$wineserver" -k || true
    not_run "$arch" "$winearch Wine does not start: cmd.exe /c exit 7 gave $probe, see $build/wine-probe.log"
    continue
  fi
  echo "== Windows $arch: tests under Wine"
  # One test at a time, on the machine's shared cores. Each CTest test takes
  # a few seconds: the long test programs run as GoogleTest shards, the
  # checks against the Linux build one per model or source. They would also
  # stand running side by side (ctest -j): the test programs take a lock,
  # as Wine's tmpfile() names its files after the clock, and the check that
  # maps drives runs alone.
  rm -f "$build/tinctor_differential.md" "$build/Testing/Temporary/LastTest.log"
  ctest_log="$build/ctest.log"
  ctest_status=0
  ctest --test-dir "$build" --output-on-failure 2>&1 | tee "$ctest_log" || ctest_status=$?
  if ! grep -Eq '^[0-9]+% tests passed, [0-9]+ tests? failed out of [1-9]' "$ctest_log"; then
    not_run "$arch" "CTest ran no test, see $ctest_log"
  elif [ "$ctest_status" -eq 0 ]; then
    results+=("Windows $arch: built, packaged, tests passed under $winearch Wine")
  else
    results+=("Windows $arch: tests FAILED under $winearch Wine")
    status=1
  fi
  skipped=""
  [ -f "$build/Testing/Temporary/LastTest.log" ] &&
    skipped=$(skipped_tests "$build/Testing/Temporary/LastTest.log" "$ctest_log")
  if [ -n "$skipped" ]; then
    results+=("Windows $arch: skipped under $winearch Wine, with the reason:" "$skipped")
  fi
  # What x64 skips is what Wine lacks; anything more that x86 skips is an
  # x86 test that did not run.
  if [ "$arch" = x64 ]; then
    skipped_x64=$skipped
  else
    only_x86=$(comm -13 <(skipped_names "$skipped_x64") <(skipped_names "$skipped"))
    if [ -n "$only_x86" ]; then
      if $x86_required; then
        results+=("Windows x86: tests FAILED: skipped on x86 but run on x64:" "$only_x86")
        status=1
      else
        results+=("Windows x86: skipped on x86 but run on x64:" "$only_x86")
      fi
    fi
  fi
  [ -f "$build/tinctor_differential.md" ] && reports+=("$build/tinctor_differential.md")
  "${wine_env[@]}" "$wineserver" -k || true
  phase_done "$arch tests"
done

for report in "${reports[@]}"; do
  echo "== $report"
  cat "$report"
done
echo "== Windows builds"
printf '%s\n' "${results[@]}"
printf 'time, %s\n' "${timings[@]}"
echo "time, whole script: $(($(date +%s) - start)) s"
exit $status
