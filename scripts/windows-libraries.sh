#!/usr/bin/env bash
# Builds the libraries of the image codecs and of the archives for Windows
# with the MinGW-w64 cross compilers: libpng, libjpeg-turbo, libsquish and
# liblzo2, static, from Debian's own source packages, at the versions of
# the Linux packages that the Linux build uses (libpng-dev,
# libjpeg62-turbo-dev, libsquish-dev, liblzo2-dev), so that both platforms
# run the same library versions. zlib comes from Debian's
# libz-mingw-w64-dev.
#
#   windows-libraries.sh ARCH...    ARCH: x64 or x86
#
# Everything stays in build-windows-libs/: the unpacked sources in
# sources/, and for each ARCH one folder per library and version in ARCH/,
# which the next run keeps as long as the versions stay the same. A folder
# of a version no longer wanted is removed. ARCH/prefixes then lists the
# folders of the current versions, separated by ";", as the Windows builds
# take them (WINDOWS_LIBRARY_PREFIXES, cmake/mingw-common.cmake).
#
# The sources come through `apt-get source`, which needs dpkg-dev and a
# deb-src entry: where the machine's package lists have none, one is added
# for the Debian archive that they already use (the same addresses and
# suites, source packages only). libjpeg-turbo is built with its SIMD code,
# assembled by nasm, as Debian builds it for Linux; libsquish without SSE,
# as Debian builds it, and without the OpenMP of Debian's build, which
# serves only its whole-image calls (the codecs call it block by block).
#   SKIP_SETUP=1  changes no package list: the sources must be cached or
#                 `apt-get source` must find them as the machine is set up
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

libraries_dir="$root/build-windows-libs"
# Changed whenever the way a library is built changes, so that builds made
# the old way are made again.
RECIPE=3

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The source package and version of each library, from the Linux package
# that the Linux build uses: "dev_package source version" per line.
library_versions() {
  local dev
  for dev in libpng-dev libjpeg62-turbo-dev libsquish-dev liblzo2-dev; do
    if ! dpkg-query -W -f='${db:Status-Status} ' "$dev" 2>/dev/null | grep -q '^installed'; then
      echo "windows-libraries.sh: $dev is not installed; the Windows libraries follow its version (scripts/setup.sh installs it)" >&2
      return 1
    fi
    dpkg-query -W -f="$dev \${source:Package} \${source:Version}\n" "$dev"
  done
}

# True when some package list of the machine has a deb-src entry.
deb_src_configured() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$file" && return 0
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -Eiq '^Types:.*[[:space:]]deb-src([[:space:]]|$)' "$file" && return 0
  done
  return 1
}

# Adds deb-src entries for the Debian archive that the machine uses: each
# entry of its package lists whose suite is the release's own (bookworm,
# bookworm-updates, bookworm-security, ...) is repeated for source packages,
# in a file of this project's own.
add_deb_src() {
  local codename file one_line deb822
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -z "$codename" ]; then
    echo "windows-libraries.sh: /etc/os-release names no release, so no deb-src entry can be made for it" >&2
    return 1
  fi
  one_line=""
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    # deb [options] URI SUITE COMPONENT...
    one_line+=$(awk -v codename="$codename" '
      $1 == "deb" {
        suite = 3; if ($2 ~ /^\[/) { while (suite <= NF && $(suite - 1) !~ /\]$/) suite++; suite++ }
        if ($suite == codename || index($suite, codename "-") == 1) { $1 = "deb-src"; print }
      }' "$file")
    one_line+=$'\n'
  done
  deb822=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Stanzas of "Field: value" lines, with continuation lines that start
    # with a blank; a stanza is kept when one of its suites is the
    # release's own, with Types set to deb-src.
    deb822+=$(awk -v codename="$codename" '
      function flush() {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && keep && enabled) {
          print "Types: deb-src"; printf "%s", body; print ""
        }
        types = ""; body = ""; keep = 0; enabled = 1; field = ""
      }
      BEGIN { enabled = 1 }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (field != "types") body = body $0 "\n"; next }
      {
        field = tolower($1); sub(/:$/, "", field)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (field == "types") { types = value; next }
        if (field == "enabled" && tolower(value) == "no") enabled = 0
        if (field == "suites") {
          n = split(value, suites, /[ \t]+/)
          for (i = 1; i <= n; i++) if (suites[i] == codename || index(suites[i], codename "-") == 1) keep = 1
        }
        body = body $0 "\n"
      }
      END { flush() }' "$file")
    deb822+=$'\n'
  done
  if [ -z "${one_line//[[:space:]]/}" ] && [ -z "${deb822//[[:space:]]/}" ]; then
    echo "windows-libraries.sh: no package list of this machine names the $codename archive, so no deb-src entry can be made for it" >&2
    return 1
  fi
  echo "== adding deb-src entries for the $codename archive (/etc/apt/sources.list.d/xray-asset-tools-sources.*)"
  if [ -n "${one_line//[[:space:]]/}" ]; then
    printf '# Source packages, for scripts/windows-libraries.sh of the X-Ray asset tools.\n%s' "$one_line" |
      $sudo tee /etc/apt/sources.list.d/xray-asset-tools-sources.list >/dev/null
  fi
  if [ -n "${deb822//[[:space:]]/}" ]; then
    printf '# Source packages, for scripts/windows-libraries.sh of the X-Ray asset tools.\n%s' "$deb822" |
      $sudo tee /etc/apt/sources.list.d/xray-asset-tools-sources.sources >/dev/null
  fi
}

# Makes sure that `apt-get source` can find the source packages: a deb-src
# entry where none is configured, and package lists that name SOURCE.
source_lists_checked=false
ensure_source_lists() {
  local source=$1
  if [ -n "$(apt-cache showsrc --only-source "$source" 2>/dev/null)" ] || $source_lists_checked; then
    return 0
  fi
  source_lists_checked=true
  if [ "${SKIP_SETUP:-0}" = 1 ]; then
    echo "windows-libraries.sh: the package lists name no source package $source, and SKIP_SETUP=1 changes none" >&2
    return 1
  fi
  if ! deb_src_configured; then add_deb_src; fi
  echo "== apt-get update, for the source package lists"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
}

# The versions of SOURCE to try for WANTED, best first: WANTED itself, then
# the other versions of the same upstream release that the lists name,
# newest first. (The archive may serve the package lists and the binary
# packages of an update before its sources.)
candidate_versions() {
  local source=$1 wanted=$2 upstream version
  upstream=${wanted#*:}
  upstream=${upstream%-*}
  echo "$wanted"
  apt-cache showsrc --only-source "$source" 2>/dev/null | sed -n 's/^Version: //p' | sort -u |
    while read -r version; do
      local v=${version#*:}
      [ "${v%-*}" = "$upstream" ] && [ "$version" != "$wanted" ] && echo "$version"
    done | sort -r -V
}

# Unpacks SOURCE (with Debian's patches applied) for the Linux package's
# version WANTED into build-windows-libs/sources/SOURCE_WANTED, once.
# Prints the folder of the unpacked tree.
unpack_source() {
  local source=$1 wanted=$2
  local dir="$libraries_dir/sources/${source}_${wanted#*:}" version log
  if [ -f "$dir/.unpacked" ]; then
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
    return 0
  fi
  ensure_source_lists "$source" >&2 || return 1
  rm -rf "$dir"
  mkdir -p "$dir"
  log="$dir/apt-get-source.log"
  while read -r version; do
    if (cd "$dir" && apt-get source -qq --only-source "$source=$version") >>"$log" 2>&1; then
      [ "$version" = "$wanted" ] ||
        echo "note: $source $wanted, the Linux package's version, has no source package here; built from $version, the same upstream release" >&2
      # The unpacked tree is all that is needed again.
      find "$dir" -mindepth 1 -maxdepth 1 -type f ! -name "$(basename "$log")" -delete
      echo "$version" >"$dir/.unpacked"
      find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return 0
    fi
    # A failed download leaves its pieces; the next version starts clean.
    find "$dir" -mindepth 1 -maxdepth 1 ! -name "$(basename "$log")" -exec rm -rf {} +
  done < <(candidate_versions "$source" "$wanted")
  echo "windows-libraries.sh: no source package of $source $wanted (or of its upstream release) could be fetched; see $log" >&2
  tail -n 5 "$log" >&2
  return 1
}

# build_library TOOLCHAIN SOURCE SOURCE_TREE PREFIX BUILD_DIR: builds the
# static library of SOURCE with the CMake toolchain file TOOLCHAIN and
# installs its headers, library and .pc file in PREFIX.
build_library() {
  local toolchain=$1 source=$2 tree=$3 prefix=$4 build=$5
  # Optimised as Debian builds them (-O2); the install folders in full, as
  # some of the packages would take a relative one from the working directory.
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
                -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib"
                -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include")
  rm -rf "$build" "$prefix"
  mkdir -p "$build" "$prefix/include" "$prefix/lib/pkgconfig"
  case $source in
    libpng1.6)
      # zlib's headers from libz-mingw-w64-dev; neither tools nor tests.
      cmake -S "$tree" -B "$build" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -DSKIP_INSTALL_EXECUTABLES=ON &&
        cmake --build "$build" -j 2 &&
        cmake --install "$build" ;;
    libjpeg-turbo)
      # The libjpeg 6b interface, as libjpeg62-turbo-dev has it, with the
      # SIMD code (nasm); only the static library is built, and installed
      # by hand, since the package's install step wants its tools as well.
      cmake -S "$tree" -B "$build" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON &&
        cmake --build "$build" -j 2 --target jpeg-static &&
        cp "$build/libjpeg.a" "$prefix/lib/" &&
        cp "$build/jconfig.h" "$tree/jerror.h" "$tree/jmorecfg.h" "$tree/jpeglib.h" "$prefix/include/" &&
        cp "$build/pkgscripts/libjpeg.pc" "$prefix/lib/pkgconfig/" ;;
    libsquish)
      # Without SSE (its CMake file leaves it out on Windows; Debian's build
      # has none either) and without OpenMP, which serves only its
      # whole-image calls, not the block calls of the codecs. The .pc file
      # as Debian's build makes it, with this prefix.
      local version
      version=$(sed -n '1s/^[^(]*(\([^-)]*\).*/\1/p' "$tree/debian/changelog")
      cmake -S "$tree" -B "$build" "${common[@]}" -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_WITH_SSE2=OFF -DBUILD_SQUISH_EXTRA=OFF &&
        cmake --build "$build" -j 2 &&
        cmake --install "$build" &&
        sed -e "s|@PREFIX@|$prefix|" -e "s|@LIB_PATH@|lib|" -e "s|^Version: .*|Version: ${version#*:}|" \
          "$tree/libsquish.pc.in" >"$prefix/lib/pkgconfig/libsquish.pc" ;;
    lzo2)
      # Its own CMake build, the static library alone (not its examples and
      # tests), installed by hand with the .pc file its lzo2.pc.cmakein
      # makes, for this prefix (with the include folder itself as well, for
      # the headers' own "lzo/..." includes).
      local version
      version=$(sed -n '1s/^[^(]*(\([^-)]*\).*/\1/p' "$tree/debian/changelog")
      cmake -S "$tree" -B "$build" "${common[@]}" -DENABLE_STATIC=ON -DENABLE_SHARED=OFF &&
        cmake --build "$build" -j 2 --target lzo_static_lib &&
        mkdir -p "$prefix/include/lzo" &&
        cp "$tree"/include/lzo/*.h "$prefix/include/lzo/" &&
        cp "$build/liblzo2.a" "$prefix/lib/" &&
        printf '%s\n' "prefix=$prefix" 'includedir=${prefix}/include' 'libdir=${prefix}/lib' '' 'Name: lzo2' \
          'Description: LZO - a real-time data compression library' "Version: ${version#*:}" \
          'Cflags: -I${includedir} -I${includedir}/lzo' 'Libs: -L${libdir} -llzo2' >"$prefix/lib/pkgconfig/lzo2.pc" ;;
    *)
      echo "no recipe for $source"; false ;;
  esac
}

if [ $# -eq 0 ]; then
  echo "usage: windows-libraries.sh ARCH...   (ARCH: x64 or x86)" >&2
  exit 1
fi
versions=$(library_versions)
for arch in "$@"; do
  case $arch in
    x64) triplet=x86_64-w64-mingw32 toolchain="$root/cmake/mingw-x86_64.cmake" ;;
    x86) triplet=i686-w64-mingw32 toolchain="$root/cmake/mingw-i686.cmake" ;;
    *) echo "windows-libraries.sh: unknown architecture $arch (x64 or x86)" >&2; exit 1 ;;
  esac
  arch_dir="$libraries_dir/$arch"
  mkdir -p "$arch_dir"
  compiler=$("$triplet-gcc-posix" -dumpfullversion 2>/dev/null || "$triplet-gcc" -dumpfullversion)
  # The toolchain files set the compiler's flags: a change there builds again.
  toolchain_sum=$(cat "$root/cmake/mingw-common.cmake" "$toolchain" | md5sum | cut -c 1-12)
  prefixes=()
  keep=(build prefixes)
  while read -r dev source wanted; do
    name="${source}_${wanted#*:}"
    prefix="$arch_dir/$name"
    stamp="recipe $RECIPE, $triplet gcc $compiler, toolchain $toolchain_sum, Linux package $dev $wanted"
    prefixes+=("$prefix")
    keep+=("$name" "$name.log")
    if [ -f "$prefix/.built" ] && [ "$(head -n 1 "$prefix/.built")" = "$stamp" ]; then
      echo "== Windows $arch: $source $wanted: built before ($(sed -n 2p "$prefix/.built"))"
      continue
    fi
    tree=$(unpack_source "$source" "$wanted")
    built_from=$(cat "$(dirname "$tree")/.unpacked")
    echo "== Windows $arch: building $source $built_from"
    started=$(date +%s)
    log="$arch_dir/$name.log"
    if ! build_library "$toolchain" "$source" "$tree" "$prefix" "$arch_dir/build/$source" >"$log" 2>&1; then
      echo "windows-libraries.sh: building $source for $arch failed; the end of $log:" >&2
      tail -n 30 "$log" >&2
      exit 1
    fi
    rm -rf "$arch_dir/build/$source"
    printf '%s\n%s\n' "$stamp" "source package $source $built_from" >"$prefix/.built"
    echo "   $(($(date +%s) - started)) s"
  done <<<"$versions"
  # Folders of versions no longer wanted go.
  for entry in "$arch_dir"/*; do
    base=$(basename "$entry")
    [[ " ${keep[*]} " == *" $base "* ]] || rm -rf "$entry"
  done
  (IFS=';'; echo "${prefixes[*]}") >"$arch_dir/prefixes"
done
# Sources of versions no longer wanted go too.
wanted_sources=()
while read -r dev source wanted; do wanted_sources+=("${source}_${wanted#*:}"); done <<<"$versions"
for entry in "$libraries_dir"/sources/*; do
  [ -e "$entry" ] || continue
  [[ " ${wanted_sources[*]} " == *" $(basename "$entry") "* ]] || rm -rf "$entry"
done
