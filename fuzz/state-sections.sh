#!/usr/bin/env bash
# Fails when the fuzzed plug-in keeps writable state in a section that plugin_state.ld does
# not gather (thread-local data, say), since such state would outlive an input.
# usage: state-sections.sh READELF ARCHIVE
set -euo pipefail
readelf=$1 archive=$2
gathered='^(\.data|\.data\..*|\.bss|\.bss\..*)$'
startup='^(\.init_array.*|\.fini_array.*|__sancov_cntrs|__sancov_pcs)$'  # run once, or the fuzzer's own
strays=$("$readelf" -S -W "$archive" | sed -n 's/^ *\[ *[0-9]*\] *//p' |
  awk '{ for (i = 7; i <= NF; i++) if ($i ~ /^[A-Z]+$/) { if ($i ~ /W/ && $i ~ /A/) print $1; break } }' |
  grep -Ev "$gathered" | grep -Ev "$startup" | sort -u || true)
if [[ -n $strays ]]; then
  echo "writable sections of $archive that are not put back between inputs:" $strays
  exit 1
fi
echo "every writable section of $archive is gathered or runs once"
