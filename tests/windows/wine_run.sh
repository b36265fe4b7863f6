#!/usr/bin/env bash
# Runs a Windows program under Wine: wine_run.sh LOADER PREFIX PROGRAM [ARG...]
# LOADER is Wine's loader for the program's architecture (wine64 for x86-64,
# wine for 32-bit x86); PREFIX is the Wine prefix, created on first use, of
# the loader's kind (WINEARCH win64 or win32: 32-bit Wine runs only in a
# prefix made for it, see scripts/windows.sh).
# This is the CMAKE_CROSSCOMPILING_EMULATOR of the Windows test builds.
#
# A start that Wine itself fails, before the program has said anything
# ("wine client error: ... Connection reset by peer", when its server goes
# away under a new client), is tried again, twice at most: the program's
# output and errors are held until the run that counts, so a failed start
# leaves nothing in them.
set -uo pipefail
loader=$1
prefix=$2
shift 2
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko: they would be offered for download when the prefix is made.
export WINEDLLOVERRIDES="mscoree=;mshtml="
case "$(basename "$loader")" in
  wine64) export WINEARCH=win64 ;;
  *) export WINEARCH=win32 ;;
esac
held=$(mktemp -d)
trap 'rm -rf "$held"' EXIT
for attempt in 1 2 3; do
  status=0
  "$loader" "$@" >"$held/out" 2>"$held/err" </dev/null || status=$?
  if [ "$status" -ne 0 ] && [ ! -s "$held/out" ] && grep -q '^wine client error' "$held/err"; then
    [ "$attempt" -lt 3 ] && sleep 1 && continue
  fi
  break
done
cat "$held/out"
cat "$held/err" >&2
exit "$status"
