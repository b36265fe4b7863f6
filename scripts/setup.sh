#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (as root,
# or through sudo), and any further packages named as arguments. Packages
# already present are left as they are.
set -euo pipefail
packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev
          libpng-dev zlib1g-dev libjpeg62-turbo-dev libsquish-dev
          assimp-utils povray time povray-includes "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
