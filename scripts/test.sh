#!/usr/bin/env bash
# Builds the tools and runs the whole test suite, in build-test (or, with
# SANITIZE=1, in build-sanitize), then the number formatting's tests once
# more as the 32-bit Windows build formats, in a small build of common/ and
# its tests alone (the folder without-int128 inside the first).
#   SANITIZE=1            build and test with AddressSanitizer and UndefinedBehaviorSanitizer
#                         (without it the benchmark programs of bench/ are built as well)
#   WARNINGS_AS_ERRORS=ON fail the build on any compiler warning (CI sets it)
#   SKIP_SETUP=1          install nothing (scripts/setup.sh)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
"$root/scripts/setup.sh"
if [ "${SANITIZE:-0}" = 1 ]; then
  build="$root/build-sanitize"
  flags=(-DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build="$root/build-test"
  # The benchmark programs are built too (not run), so that a change to the
  # libraries they call cannot leave them broken unseen.
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCH=ON)
fi
configure_build "$build" "${flags[@]}" -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The x86 Windows build formats numbers without 128-bit integers; its own
# tests run only under 32-bit Wine (scripts/windows.sh), so that way is
# tested here too, forced on this host.
narrow="$build/without-int128"
configure_build "$narrow" "${flags[@]}" -DFIXED_FORMAT_WITHOUT_INT128=ON \
  -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$narrow" --target common_tests
echo "== the number formatting without 128-bit integers"
"$narrow/tests/common/common_tests" --gtest_brief=1
