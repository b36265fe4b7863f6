#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and runs each for
# the given number of seconds (default 60), seeded from its seeds and its
# crashers (tests/fuzz/seeds/<target>, tests/fuzz/crashers/<target>), which
# the test suite replays too.
#   WARNINGS_AS_ERRORS=ON  fail the build on any compiler warning (CI sets it)
#   SKIP_SETUP=1           install nothing (scripts/setup.sh)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
seconds=${1:-60}
"$root/scripts/setup.sh"
build="$root/build-fuzz"
CC=clang CXX=clang++ configure_build "$build" -DBUILD_FUZZERS=ON -DBUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$build"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  case "$name" in *_replay) continue ;; esac
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  inputs=("$corpus")
  for folder in "$root/tests/fuzz/seeds/$name" "$root/tests/fuzz/crashers/$name"; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  echo "== $name for ${seconds}s"
  artifacts="$build/artifacts/$name"
  mkdir -p "$artifacts"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$artifacts/" "${inputs[@]}" >"$build/$name.log" 2>&1; then
    tail -n 60 "$build/$name.log"
    echo "The failing input is in $artifacts; once mended, keep it in tests/fuzz/crashers/$name/ under a"
    echo "name that says what it does, and the test suite replays it from then on."
    status=1
  else
    grep -E '^#[0-9]+.*DONE|Done [0-9]+ runs' "$build/$name.log" | tail -n 1 || true
  fi
done
exit $status
