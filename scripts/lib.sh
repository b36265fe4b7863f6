# shellcheck shell=bash
# Shared by the scripts, which source it: sets `root` (the checkout, found
# from this file, so a script runs from any working directory, and paths
# with blanks are fine) and gives configure_build.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# configure_build FOLDER CMAKE_ARGUMENT...: configures FOLDER for Ninja
# with the arguments. Each script builds in a folder of its own, so a build/
# folder made by hand is never touched; should FOLDER itself have been
# configured another way (another generator, or another checkout), which
# CMake would refuse, it says what to do and stops.
configure_build() {
  local folder=$1
  shift
  local cache="$folder/CMakeCache.txt"
  if [ -f "$cache" ]; then
    local generator home
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
    if [ "$generator" != Ninja ] || [ "$home" != "$root" ]; then
      echo "$folder was configured before for ${home:-another checkout} with ${generator:-another generator};" >&2
      echo "this script builds there for $root with Ninja. Remove that folder and run the script again:" >&2
      echo "  rm -rf \"$folder\"" >&2
      exit 1
    fi
  fi
  cmake -S "$root" -B "$folder" -G Ninja "$@" >/dev/null
}
