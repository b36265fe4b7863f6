# shellcheck shell=bash
# Shell functions shared by the benchmark scripts, which source this file.
# It sets `root` (the checkout) and `build` (the benchmark build folder:
# $BENCH_BUILD when set, else build-bench in the checkout).
# Every time is a whole-process time: one run of a command is one process.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}

# bench_build BUILD_TYPE TARGET...: configures the benchmark build (tests
# off) and builds the targets.
bench_build() {
  local build_type=$1
  shift
  local log
  log=$(mktemp)
  if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_BENCH=ON -DBUILD_TESTS=OFF &&
         cmake --build "$build" --target "$@"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "the benchmark build failed" >&2
    return 1
  fi
  rm -f "$log"
}

# median: the median of the numbers on standard input, one a line (the mean
# of the middle two for an even count).
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# measure COUNT COMMAND...: runs the command COUNT times, its output
# discarded, and prints the median wall and the median CPU (user + system)
# seconds, separated by a blank.
measure() {
  local count=$1
  shift
  local scratch i start end
  scratch=$(mktemp -d)
  : >"$scratch/walls"
  : >"$scratch/cpus"
  for ((i = 0; i < count; i++)); do
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$scratch/time" "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }' >>"$scratch/walls"
    # The last line: a failing command's status line comes first.
    tail -n 1 "$scratch/time" | awk '{ print $1 + $2 }' >>"$scratch/cpus"
  done
  echo "$(median <"$scratch/walls") $(median <"$scratch/cpus")"
  rm -rf "$scratch"
}

# run_once COMMAND...: runs the command once, its output discarded, and
# prints its wall seconds, CPU (user + system) seconds and peak resident
# memory in KiB, separated by blanks.
run_once() {
  local scratch start end
  scratch=$(mktemp)
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S %M" -o "$scratch" "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  tail -n 1 "$scratch" | awk -v s="$start" -v e="$end" '{ print e - s, $1 + $2, $3 }'
  rm -f "$scratch"
}

# median_wall COMMAND...: one warm-up run, then $runs timed runs (default 7);
# prints the median wall seconds to three decimals.
median_wall() {
  "$@" >/dev/null 2>&1 || true
  local wall _
  read -r wall _ <<<"$(measure "${runs:-7}" "$@")"
  printf '%.3f' "$wall"
}

# peak_kib COMMAND...: the peak resident memory of one run, in KiB.
peak_kib() {
  local scratch
  scratch=$(mktemp)
  /usr/bin/time -f '%M' -o "$scratch" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$scratch"
  rm -f "$scratch"
}

# ratio A B: A / B to two decimals.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# ImageMagick's convert, named in full: another program called convert may
# come first on PATH.
convert=/usr/bin/convert

# require_imagemagick: stops the script when ImageMagick is missing.
require_imagemagick() {
  if ! "$convert" -version 2>/dev/null | grep -q ImageMagick; then
    echo "ImageMagick's $convert is missing: apt-get install imagemagick" >&2
    exit 1
  fi
}
