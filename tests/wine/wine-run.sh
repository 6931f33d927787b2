#!/usr/bin/env bash
# Runs a Windows program under wine, headless and quiet, in the wine prefix PREFIX (created
# on first use; concurrent callers wait for it).
#   wine-run.sh PREFIX PROGRAM [ARG...]
#   wine-run.sh PREFIX --create          only make sure the prefix exists
set -euo pipefail

prefix=$(realpath -m "$1")  # wine takes only an absolute prefix
shift

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine || true)
[[ -x $wineserver ]] || wineserver=$(command -v wineserver64 || command -v wineserver || true)
if [[ -z $wine || -z $wineserver ]]; then
  echo "wine-run: wine is not installed (Debian package wine64)" >&2
  exit 2
fi

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No window, no offer to install Mono or Gecko.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [[ ! -f $prefix/system.reg ]]; then
    echo "wine-run: creating the wine prefix $prefix" >&2
    "$wine" wineboot --init >"$prefix.log" 2>&1
    "$wineserver" --wait
    if [[ ! -f $prefix/system.reg ]]; then
      echo "wine-run: could not create the wine prefix $prefix; wineboot said:" >&2
      cat "$prefix.log" >&2
      exit 2
    fi
  fi
) 9>"$prefix.lock" || exit

[[ ${1:-} == --create ]] && exit 0
exec "$wine" "$@"
