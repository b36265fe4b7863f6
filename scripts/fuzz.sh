#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and runs each for
# the given number of seconds (default 60), seeded from the bundled samples.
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
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  inputs=("$corpus")
  seeds="$root/tests/fuzz/seeds/$name"
  [ -d "$seeds" ] && inputs+=("$seeds")
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        "${inputs[@]}" >"$build/$name.log" 2>&1; then
    tail -n 60 "$build/$name.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE|Done [0-9]+ runs' "$build/$name.log" | tail -n 1 || true
  fi
done
exit $status
