#!/usr/bin/env bash
# The game functions' public names stay out of drawl.asi: the plug-in reads its table of game
# functions (host/game_functions.h) only at build time, and carries the hashes alone. The
# stand-in host, which names the functions in its messages and traces, carries every name, so
# the same search would find them where they are.
#   check-no-names.sh DRAWL_ASI STAND_IN_HOST TABLE_SOURCE
set -uo pipefail

asi=$1 stand_in=$2 table=$3

source "$(dirname "$0")/../check.sh"

# A row opens with its hash and its name: {0x4F67E8ECA7D3F667, "GET_GAME_TIMER", ...
mapfile -t names < <(sed -nE 's/^[[:space:]]*\{0x[0-9A-Fa-f]{16}, "([^"]+)".*/\1/p' "$table")
if (( ${#names[@]} == 0 )); then
  echo "[MISSED] $table lists game functions"
  exit 1
fi

shipped=$(strings -a "$asi") || { echo "cannot read $asi" >&2; exit 1; }
host=$(strings -a "$stand_in") || { echo "cannot read $stand_in" >&2; exit 1; }

named_in() { grep -oFf <(printf '%s\n' "${names[@]}") <<<"$1" | sort -u; }

check "the stand-in host names every game function of the table" \
  "$(printf '%s\n' "${names[@]}" | sort -u)" "$(named_in "$host")"
check "drawl.asi names none of them" "" "$(named_in "$shipped")"

exit $failed
