#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (as root,
# or through sudo), and any further packages named as arguments. Packages
# already present are left as they are.
#
#   SKIP_SETUP=1  installs nothing: for a machine whose packages are
#                 installed already, or one without apt-get (install the
#                 packages below by their names on that system first)
set -euo pipefail
# POV-Ray (povray, with its include files) renders the test scenes and the
# picture of scripts/demo.sh.
packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev
          libpng-dev zlib1g-dev libjpeg62-turbo-dev libsquish-dev
          nlohmann-json3-dev libtinygltf-dev
          assimp-utils povray time povray-includes "$@")
# Node.js and npm run Khronos' glTF-Validator in the tests (tests/gltf/).
# Debian's packages come only where no node or npm is on the PATH: a
# Node.js installed another way, with its own npm, is left as it is.
command -v node >/dev/null 2>&1 || command -v nodejs >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
if [ "${SKIP_SETUP:-0}" = 1 ]; then
  exit 0
fi
if ! command -v dpkg >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  cat >&2 <<TEXT
scripts/setup.sh installs packages with apt-get, which this machine does not
have. Install these yourself (Debian 12 names; other systems name them
alike), then run the script again with SKIP_SETUP=1, for example
  SKIP_SETUP=1 bash scripts/test.sh
The packages:
  ${packages[*]}
TEXT
  exit 1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "scripts/setup.sh needs root or sudo to install: ${missing[*]}" >&2
      echo "Install them as root, then run the script again with SKIP_SETUP=1." >&2
      exit 1
    fi
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
