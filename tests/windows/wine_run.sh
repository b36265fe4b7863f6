#!/usr/bin/env bash
# Runs a Windows program under Wine: wine_run.sh LOADER PREFIX PROGRAM [ARG...]
# LOADER is Wine's loader for the program's architecture (wine64 for x86-64,
# wine for 32-bit x86); PREFIX is the Wine prefix, created on first use.
# This is the CMAKE_CROSSCOMPILING_EMULATOR of the Windows test builds.
set -euo pipefail
loader=$1
prefix=$2
shift 2
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko: they would be offered for download when the prefix is made.
export WINEDLLOVERRIDES="mscoree=;mshtml="
case "$(basename "$loader")" in
  wine64) ;;
  *) export WINEARCH=win32 ;;
esac
exec "$loader" "$@"
