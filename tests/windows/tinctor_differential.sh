#!/usr/bin/env bash
# The differential test of tinctor: the same sources converted by the Linux
# build (on the software stand-in, softd3d/) and by tinctor.exe under Wine
# (on Wine's own D3DX9, written independently of ours), then compared; and
# by tinctor-standalone.exe under Wine (the stand-in again, built for
# Windows), which must write what the Linux build writes. One source at a
# time, each leaving its rows of the tables in WORK/rows; the report puts
# them together:
#
#   tinctor_differential.sh source|standalone LINUX_BIN WINDOWS_BIN COMPARE WORK PROJECT_DIR KIND SOURCE -- RUNNER...
#   tinctor_differential.sh report WORK REPORT REAL_TEXTURES NAME...
#
# "source" compares tinctor.exe, "standalone" tinctor-standalone.exe, each
# in a folder of its own under WORK, so that the two can run apart.
#
# KIND and SOURCE: "file" and a DDS file, "made" and the name of a file made
# here (see make_source), or "seed" and a fuzz seed, named seed_<its name>.
# The report writes the table to REPORT with the rows of the sources NAME...
# in that order, and notes the sources that left no rows.
#
# Sources (listed in tests/windows/CMakeLists.txt, one CTest test each): the
# DDS files of the shared real textures (when present) and of
# samples/textures; BMP, JPEG and TGA files made here with ImageMagick, an
# encoder independent of both, and with the Linux tinctor from the sample;
# these go to BMP, PNG and DIB. The fuzz seeds of tests/fuzz/seeds (small
# files of many layouts) go to PNG. Every DDS source also goes to DDS, for
# the mip count in the -v text (Wine's D3DX9 does not write DDS files).
#
# For each pair both programs run with -v in a directory of their own, with
# the same relative paths, so their console texts can be compared as they
# are. Compared: the " -> texture format" line (width, height, mip count,
# file format, pixel format), the exit status, and the top-level pixels of
# the two results, both decoded by COMPARE (compare_textures, on the
# stand-in). Bounds on the largest difference of one 8-bit channel:
#   sources without DXT or JPEG data     0
#   DXT1 to DXT5                         1  (the 1/3, 2/3 and alpha blends may be rounded either way)
#   JPEG without chroma subsampling      2  (IDCT and YCbCr to RGB rounding)
#   JPEG with chroma subsampling        16  (the standard leaves upsampling to the
#       decoder: libjpeg-turbo here uses its triangle filter, Wine's libjpeg 9
#       scales in the DCT domain; 16 holds for the smooth images made here,
#       sharp chroma edges differ by far more)
# Alpha is compared for PNG results only: Wine's BMP writer always stores 24
# bits, ours keeps alpha in a 32-bit BMP when the image has any.
#
# JPEG and TGA results are not compared: the two JPEG encoders use other
# qualities and subsampling (ours 95 and 4:4:4), which D3DX9 leaves open,
# and TGA files come from tinctor's own writer on both.
#
# tinctor-standalone.exe converts every source to every format that tinctor
# writes (BMP, JPEG, TGA, PNG, DDS, PPM, DIB, HDR, PFM). It runs the same
# code as the Linux build over the same library versions, so nothing is
# bounded or explained: the whole -v text (its "\r\n" line ends read as
# "\n"), the exit status and the file written must be the same, byte for
# byte.
#
# Differences that were looked into are listed in EXPLAINED below with the
# reason (a fault of Wine's, a point the format leaves open, or a choice of
# the stand-in that its README documents); any other difference fails the
# test: a source exits 1 when one of its pairs disagrees, and 77 (skipped)
# when it cannot be made here.
set -uo pipefail

# source|aspect|reason. An aspect is "format" (the pixel format in the -v
# text), "pixels", or "refused" (Wine's D3DX9 does not read the file; the
# pair is then not compared). A difference or refusal not listed here fails.
EXPLAINED=(
  # Files that Wine's D3DX9 refuses (D3DXERR_INVALIDDATA) and the stand-in
  # reads: formats it has no D3DFORMAT for, and an OS/2 bitmap whose palette
  # holds 4 entries where the core format has 256 for 8 bits (the stand-in
  # takes the entries present before the pixels).
  "seed_cmyk.jpg|refused|CMYK JPEG"
  "seed_grey16_adam7.png|refused|16-bit grey PNG"
  "seed_palette2_trns.png|refused|2-bit palette PNG"
  "seed_rgb16.tga|refused|16-bit TGA"
  "seed_core8.bmp|refused|OS/2 bitmap with a short palette"
  # The stand-in reports the expanded format of a palettized file
  # (softd3d/README.md), as it holds no P8 textures; Wine reports P8, or
  # X8R8G8B8 for RLE bitmaps, which its WIC decoder expands itself.
  "made_pal8.bmp|format|palettized: R8G8B8 here, P8 on Wine"
  "made_rle8.bmp|format|palettized RLE8: R8G8B8 here, X8R8G8B8 on Wine"
  "seed_pal1.bmp|format|palettized: R8G8B8 here, P8 on Wine"
  "seed_pal4.bmp|format|palettized: R8G8B8 here, P8 on Wine"
  "seed_pal8.bmp|format|palettized: R8G8B8 here, P8 on Wine"
  "seed_core8.bmp|format|palettized: R8G8B8 here, P8 on Wine"
  "seed_rle4.bmp|format|palettized RLE4: R8G8B8 here, X8R8G8B8 on Wine"
  "seed_rle8.bmp|format|palettized RLE8: R8G8B8 here, X8R8G8B8 on Wine"
  "seed_mapped.tga|format|colour-mapped: R8G8B8 here, P8 on Wine"
  "seed_rle_mapped.tga|format|colour-mapped: R8G8B8 here, P8 on Wine"
  # Grey with alpha is A8L8 here; Wine's PNG decoder hands it over as BGRA.
  "seed_grey_alpha.png|format|grey with alpha: A8L8 here, A8R8G8B8 on Wine"
  # Wine's D3DX9 copies the packed 1 and 4-bit indices of a BMP as if they
  # were bytes; the BMP layout packs them, most significant bits first.
  "seed_pal1.bmp|pixels|Wine reads 1-bit indices as bytes"
  "seed_pal4.bmp|pixels|Wine reads 4-bit indices as bytes"
  # Pixels that an RLE delta skips have no colour in the BMP format; the
  # stand-in gives them palette entry 0, Wine leaves what was in memory.
  "seed_rle8.bmp|pixels|pixels skipped by an RLE delta are undefined"
  # The colour map starts at entry 2 (its first entry index); Wine ignores it.
  "seed_mapped.tga|pixels|Wine ignores the colour map's first entry index"
  # Floats outside [0, 1] (2.0, -1.0): the stand-in clamps, as Direct3D's
  # FLOAT to UNORM rule says; Wine's conversion wraps them (254, 2).
  "seed_float.dds|pixels|Wine does not clamp floats outside [0, 1]"
  # 5 and 6-bit channels: the stand-in rounds c * 255 / (2^n - 1), Wine
  # replicates the high bits; they differ by 1 at some values, both within
  # Direct3D's conversion tolerance.
  "seed_r5g6b5.dds|pixels|5 and 6-bit channels widened by rounding here, by bit replication on Wine (1 apart)"
)

explained() {  # explained SOURCE ASPECT -> prints the reason, status 0 when listed
  local entry
  for entry in "${EXPLAINED[@]}"; do
    IFS='|' read -r e_source e_aspect e_reason <<<"$entry"
    if [ "$e_source" = "$1" ] && [ "$e_aspect" = "$2" ]; then
      printf '%s' "$e_reason"
      return 0
    fi
  done
  return 1
}

# make_source NAME: makes the source NAME in $sources. BMP, TGA and JPEG
# files from ImageMagick, an encoder independent of both: 61x37, so that BMP
# rows need padding and JPEG blocks are cut at the edges; a sawtooth in blue
# for the lossless files, smooth gradients for JPEG. And the same formats as
# our own writers make them (the TGA one is tinctor's own), with the Linux
# tinctor from the sample.
make_source() {
  local name=$1
  local lossless=(-size 61x37 xc: -channel R -fx 'i/(w-1)' -channel G -fx 'j/(h-1)' -channel B -fx '((i*7+j*13)%64)/63' +channel)
  local smooth=(-size 61x37 xc: -channel R -fx 'i/(w-1)' -channel G -fx 'j/(h-1)' -channel B -fx '0.5+0.4*sin(i/5)*cos(j/4)' +channel)
  local alpha=(-alpha set -channel A -fx '1-(i+j)/(w+h)' +channel)
  if [[ "$name" == made_* ]] && ! command -v convert >/dev/null; then
    notes+=("ImageMagick (convert) is not installed: the BMP, JPEG and TGA sources made with it were not run")
    return 77
  fi
  (
    cd "$sources" &&
      case $name in
        made_rgb24.bmp) convert "${lossless[@]}" -type TrueColor BMP3:made_rgb24.bmp ;;
        made_argb32.bmp) convert "${lossless[@]}" "${alpha[@]}" -define bmp:format=bmp4 made_argb32.bmp ;;
        made_pal8.bmp) convert "${lossless[@]}" -colors 200 -type Palette -compress None BMP3:made_pal8.bmp ;;
        made_rle8.bmp) convert "${lossless[@]}" -colors 200 -type Palette -compress RLE BMP3:made_rle8.bmp ;;
        made_rgb24.tga) convert "${lossless[@]}" -type TrueColor made_rgb24.tga ;;
        made_argb32_rle.tga) convert "${lossless[@]}" "${alpha[@]}" -compress RLE made_argb32_rle.tga ;;
        made_444.jpg) convert "${smooth[@]}" -quality 95 -sampling-factor 1x1 made_444.jpg ;;
        made_420.jpg) convert "${smooth[@]}" -quality 90 -sampling-factor 2x2 made_420.jpg ;;
        made_grey.jpg) convert "${smooth[@]}" -colorspace Gray -quality 90 made_grey.jpg ;;
        tinctor.bmp|tinctor.tga|tinctor.jpg)
          "$linux_bin/tinctor" "$project/samples/textures/sample.dds" "$name" >/dev/null ;;
        *) echo "no way to make $name"; false ;;
      esac
  ) && [ -f "$sources/$name" ] && return 0
  case $name in
    made_*) echo "FAIL: ImageMagick could not make $name" ;;
    *) echo "FAIL: the Linux tinctor could not make $name" ;;
  esac
  return 1
}

# "yes" when a JPEG's chroma is subsampled: its first component (luma) has
# other sampling factors than its second, read from the start-of-frame
# segment (SOF0 to SOF2) found by walking the segments from the start.
jpeg_chroma_subsampled() {
  local -a b
  read -r -a b <<<"$(od -An -v -tu1 -N 65536 "$1" | tr '\n' ' ')"
  local i=2 marker length
  while [ $((i + 14)) -lt ${#b[@]} ] && [ "${b[i]}" -eq 255 ]; do
    marker=${b[i + 1]} length=$((b[i + 2] * 256 + b[i + 3]))
    if [ "$marker" -ge 192 ] && [ "$marker" -le 194 ]; then
      # FF Cn, length, precision, height, width, component count, then per
      # component: id, sampling factors, quantisation table.
      if [ "${b[i + 9]}" -ge 3 ] && [ "${b[i + 11]}" -ne "${b[i + 14]}" ]; then echo yes; else echo no; fi
      return
    fi
    i=$((i + 2 + length))
  done
  echo no
}

format_line() { sed -n 's/^ -> texture format \(.*\)$/\1/p' "$1" | head -n 1; }
failed_call() { grep -o '! D3DX[A-Za-z]*() error code:0x[0-9A-F]*' "$1" | head -n 1; }

# bound_for SOURCE FORMAT_LINE -> "BOUND KIND"
bound_for() {
  local source=$1 line=$2
  case "$line" in
    *format:3?545844) echo "1 DXT"; return ;;
  esac
  case "$source" in
    *.jpg)
      if [ "$(jpeg_chroma_subsampled "$sources/$source")" = yes ]; then echo "16 JPEG, subsampled"; else echo "2 JPEG"; fi
      return ;;
  esac
  echo "0 exact"
}

rows=()
disagreements=0
pairs=0
run_pair() {
  local source=$1 destination=$2
  local pair="$source.$destination"
  local ld="$runs/linux/$pair" wd="$runs/windows/$pair"
  mkdir -p "$ld" "$wd"
  (cd "$ld" && "$linux_bin/tinctor" "../../sources/$source" "out.$destination" -v >console.txt 2>&1; echo $? >status)
  (cd "$wd" && "${runner[@]}" "$windows_bin/tinctor.exe" "../../sources/$source" "out.$destination" -v \
     >console.raw 2>stderr.txt; echo $? >status; tr -d '\r' <console.raw >console.txt)
  pairs=$((pairs + 1))

  local l_line w_line l_fail w_fail texts verdict="agree" pixels="-" bound_text="-" why=()
  l_line=$(format_line "$ld/console.txt")
  w_line=$(format_line "$wd/console.txt")
  l_fail=$(failed_call "$ld/console.txt")
  w_fail=$(failed_call "$wd/console.txt")
  local status="$(cat "$ld/status")/$(cat "$wd/status")"

  if [ -z "$l_fail" ] && [[ "$w_fail" == *GetImageInfoFromFile* || "$w_fail" == *CreateTextureFromFileEx* ]]; then
    if [[ "$w_fail" == *0x88760B59 ]] && reason=$(explained "$source" refused); then
      rows+=("| $source -> $destination | - | $status | - | - | refused by Wine's D3DX9 (0x88760B59): $reason |")
    else
      rows+=("| $source -> $destination | - | $status | - | - | DISAGREE: Windows ${w_fail#! } |")
      disagreements=$((disagreements + 1))
    fi
    return
  fi
  if [ -n "$l_fail" ] && [ "$l_fail" != "$w_fail" ]; then
    rows+=("| $source -> $destination | - | $status | - | - | DISAGREE: Linux ${l_fail#! }, Windows ${w_fail:-none} |")
    disagreements=$((disagreements + 1))
    return
  fi

  if [ "$l_line" = "$w_line" ]; then
    texts="same"
  else
    texts="differ ($l_line / $w_line)"
    if [ "${l_line% format:*}" = "${w_line% format:*}" ] && reason=$(explained "$source" format); then
      texts="format ${l_line##*format:} / ${w_line##*format:}"
      why+=("$reason")
    else
      verdict="DISAGREE"
    fi
  fi

  if [ "$destination" = dds ]; then
    # Texts only: Wine's D3DX9 writes no DDS files.
    case "$w_fail" in
      *SaveTextureToFile*0x80004001) pixels="- (Wine: DDS save E_NOTIMPL)" ;;
      "") ;;
      *) pixels="- (Windows: ${w_fail#! })"; verdict="DISAGREE" ;;
    esac
  else
    [ "${status%/*}" = "${status#*/}" ] || verdict="DISAGREE"
    local measured bound kind
    read -r bound kind <<<"$(bound_for "$source" "$l_line")"
    bound_text="$bound ($kind)"
    if measured=$("$compare" "$ld/out.$destination" "$wd/out.$destination"); then
      local colour alpha differing worst
      colour=$(awk '{print $4}' <<<"$measured")
      alpha=$(awk '{print $6}' <<<"$measured")
      differing=$(awk '{print $8}' <<<"$measured")
      worst=$colour
      if [ "$destination" = png ] && [ "$alpha" -gt "$worst" ]; then worst=$alpha; fi
      pixels="colour $colour, alpha $([ "$destination" = png ] && echo "$alpha" || echo "n/a"), $differing px differ"
      if [ "$worst" -gt "$bound" ]; then
        if reason=$(explained "$source" pixels); then
          why+=("$reason")
        else
          verdict="DISAGREE"
        fi
      fi
    else
      pixels="not compared: $(tr '\n' ' ' <<<"$measured")"
      verdict="DISAGREE"
    fi
  fi
  if [ "$verdict" = DISAGREE ]; then
    disagreements=$((disagreements + 1))
  elif [ ${#why[@]} -gt 0 ]; then
    verdict="explained: $(IFS=';'; echo "${why[*]}")"
  fi
  rows+=("| $source -> $destination | $texts | $status | $pixels | $bound_text | $verdict |")
}

# Every format that tinctor writes, by its destination extension.
ALL_DESTINATIONS=(bmp jpg tga png dds ppm dib hdr pfm)

# Converts SOURCE to every format with the Linux tinctor and with
# tinctor-standalone.exe and compares the two runs of each format; adds one
# row for the source to standalone_rows.
standalone_rows=()
standalone_pairs=0
standalone_disagreements=0
run_standalone() {
  local source=$1 destination differing=() ld wd
  for destination in "${ALL_DESTINATIONS[@]}"; do
    ld="$runs/linux/$source.$destination" wd="$runs/windows/$source.$destination"
    mkdir -p "$ld" "$wd"
    (cd "$ld" && "$linux_bin/tinctor" "../../sources/$source" "out.$destination" -v >console.txt 2>&1; echo $? >status)
    (cd "$wd" && "${runner[@]}" "$windows_bin/tinctor-standalone.exe" "../../sources/$source" "out.$destination" -v \
       >console.raw 2>stderr.txt; echo $? >status)
    standalone_pairs=$((standalone_pairs + 1))
    local why=""
    if [ "$(tr -cd '\n' <"$wd/console.raw" | wc -c)" -ne "$(tr -cd '\r' <"$wd/console.raw" | wc -c)" ]; then
      why="line ends"
    fi
    tr -d '\r' <"$wd/console.raw" >"$wd/console.txt"
    cmp -s "$ld/console.txt" "$wd/console.txt" || why+="${why:+, }-v text"
    cmp -s "$ld/status" "$wd/status" || why+="${why:+, }exit $(cat "$ld/status")/$(cat "$wd/status")"
    if [ -f "$ld/out.$destination" ] || [ -f "$wd/out.$destination" ]; then
      cmp -s "$ld/out.$destination" "$wd/out.$destination" 2>/dev/null || why+="${why:+, }file"
    fi
    if [ -n "$why" ]; then
      differing+=("$destination ($why)")
      standalone_disagreements=$((standalone_disagreements + 1))
    fi
  done
  if [ ${#differing[@]} -eq 0 ]; then
    standalone_rows+=("| $source | ${#ALL_DESTINATIONS[@]} | all the same |")
  else
    standalone_rows+=("| $source | ${#ALL_DESTINATIONS[@]} | DIFFER: $(IFS=';'; echo "${differing[*]}") |")
  fi
}

# The source and standalone modes: makes or links the one source, runs its
# pairs and leaves its rows, counts, notes and time in $work/rows/NAME
# (standalone_NAME for the standalone mode).
convert_source() {
  local mode=$1 kind=$2 given=$3 source destination status=0 rows_file
  local started
  started=$(date +%s%N)
  case $kind in
    file) source=$(basename "$given") ;;
    seed) source="seed_$(basename "$given")" ;;
    made) source=$given ;;
    *) echo "unknown kind of source: $kind"; return 1 ;;
  esac
  rows_file="$work/rows/$source"
  [ "$mode" = standalone ] && rows_file="$work/rows/standalone_$source"
  mkdir -p "$sources" "$work/rows"
  rm -f "$sources/$source" "$rows_file"
  if [ "$kind" = made ]; then
    make_source "$source" || status=$?
  else
    ln -s "$(realpath "$given")" "$sources/$source"
  fi
  if [ "$status" -eq 0 ] && [ "$mode" = standalone ]; then
    run_standalone "$source"
  elif [ "$status" -eq 0 ]; then
    case $kind in
      file|made) for destination in bmp png dib; do run_pair "$source" "$destination"; done ;;
      seed) run_pair "$source" png ;;
    esac
    [[ "$source" == *.dds ]] && run_pair "$source" dds
  fi
  # Written whole under another name first, so that no half-written rows
  # go into the table.
  {
    echo "time_ms $((($(date +%s%N) - started) / 1000000))"
    echo "pairs $pairs"
    echo "disagreeing $disagreements"
    echo "standalone_pairs $standalone_pairs"
    echo "standalone_disagreeing $standalone_disagreements"
    for note in "${notes[@]}"; do echo "note $note"; done
    for row in "${rows[@]}"; do echo "$row"; done
    for row in "${standalone_rows[@]}"; do echo "standalone $row"; done
  } >"$rows_file.part" && mv "$rows_file.part" "$rows_file"
  [ "$status" -ne 0 ] && return "$status"
  if [ "$mode" = standalone ]; then
    echo "$source: tinctor-standalone.exe, $standalone_pairs runs, $standalone_disagreements differing"
  else
    echo "$source: $pairs pairs, $disagreements disagreeing"
  fi
  [ "$disagreements" -eq 0 ] && [ "$standalone_disagreements" -eq 0 ]
}

# The report mode: the table of every source's rows, in the order given.
write_report() {
  local report=$1 real_textures=$2
  shift 2
  local name line all_rows=() missing=() pairs=0 disagreements=0 time_ms=0
  local standalone_rows=() standalone_pairs=0 standalone_disagreements=0
  [ -d "$real_textures" ] || notes+=("no real textures at $real_textures")
  local rows_file standalone_missing=()
  for name in "$@"; do
    if [ ! -f "$work/rows/$name" ]; then
      missing+=("$name")
    fi
    [ -f "$work/rows/standalone_$name" ] || standalone_missing+=("$name")
    for rows_file in "$work/rows/$name" "$work/rows/standalone_$name"; do
      [ -f "$rows_file" ] || continue
      while IFS= read -r line; do
        case $line in
          "time_ms "*) time_ms=$((time_ms + ${line#time_ms })) ;;
          "pairs "*) pairs=$((pairs + ${line#pairs })) ;;
          "disagreeing "*) disagreements=$((disagreements + ${line#disagreeing })) ;;
          "standalone_pairs "*) standalone_pairs=$((standalone_pairs + ${line#standalone_pairs })) ;;
          "standalone_disagreeing "*)
            standalone_disagreements=$((standalone_disagreements + ${line#standalone_disagreeing })) ;;
          "standalone | "*) standalone_rows+=("${line#standalone }") ;;
          "note "*) notes+=("${line#note }") ;;
          "| "*) all_rows+=("$line") ;;
        esac
      done <"$rows_file"
    done
  done
  [ ${#missing[@]} -eq 0 ] || notes+=("not run, so not in the table: ${missing[*]}")
  # tinctor-standalone.exe's runs are missed only where some ran.
  [ ${#standalone_rows[@]} -eq 0 ] || [ ${#standalone_missing[@]} -eq 0 ] ||
    notes+=("tinctor-standalone.exe not run, so not in its table: ${standalone_missing[*]}")
  {
    echo "# tinctor: Linux build (softd3d) against tinctor.exe under Wine (Wine's D3DX9)"
    echo
    echo "Bounds: largest difference of one 8-bit channel; 0 without DXT or JPEG data, 1 for DXT,"
    echo "2 for JPEG without chroma subsampling, 16 for subsampled JPEG (smooth test images)."
    echo "-v texts: the \" -> texture format\" line; exit: Linux/Windows; alpha compared for PNG results only."
    echo "Explained and refused pairs: see EXPLAINED in tests/windows/tinctor_differential.sh."
    # Each note once, though several sources may give it.
    for note in "${notes[@]}"; do echo "Note: $note"; done | awk '!seen[$0]++'
    echo
    echo "| pair | -v texts | exit | pixels | bound | verdict |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${all_rows[@]}"
    echo
    echo "$pairs pairs, $disagreements disagreeing; $((time_ms / 1000)) s"
    if [ ${#standalone_rows[@]} -gt 0 ]; then
      echo
      echo "# tinctor: Linux build against tinctor-standalone.exe under Wine (both on softd3d)"
      echo
      echo "Each source converted to ${ALL_DESTINATIONS[*]}; the -v text, the exit status and the"
      echo "file written must be the same bytes (the time above includes these runs)."
      echo
      echo "| source | formats | result |"
      echo "|---|---|---|"
      printf '%s\n' "${standalone_rows[@]}"
      echo
      echo "$standalone_pairs runs compared, $standalone_disagreements differing"
    fi
  } >"$report"
  echo "$pairs pairs, $disagreements disagreeing (table in $report)"
  [ ${#standalone_rows[@]} -eq 0 ] ||
    echo "tinctor-standalone.exe: $standalone_pairs runs compared, $standalone_disagreements differing"
}

notes=()
case ${1:-} in
  source|standalone)
    mode=$1 linux_bin=$2 windows_bin=$3 compare=$4 work=$5 project=$6
    # Each mode converts in a folder of its own.
    runs=$work
    [ "$mode" = standalone ] && runs="$work/standalone"
    sources="$runs/sources"
    shift 6
    kind=$1 given=$2
    shift 2
    [ "${1:-}" = "--" ] && shift
    runner=("$@")
    convert_source "$mode" "$kind" "$given" ;;
  report)
    work=$2
    shift 2
    write_report "$@" ;;
  *)
    echo "usage: tinctor_differential.sh source|standalone|report ..." >&2
    exit 1 ;;
esac
