#!/usr/bin/env bash
# The shipped plug-in carries none of the Linux build's developer tools: no explain hook
# among what its link put in the image (its link map's memory map, since the file itself has
# no symbol table), and not one of the reasons its triggers' tests give for a line held back.
#   check-no-explain.sh LINK_MAP BINARY SOURCE_DIR
set -uo pipefail

link_map=$1
binary=$2
source_dir=$3
symbols=$(sed -n '/^Linker script and memory map$/,$p' "$link_map")
if [[ -z $symbols ]]; then
  echo "$link_map is not a link map with a memory map" >&2
  exit 1
fi

# Every text a hook names, cut at its value places; pieces too short to be telling are left.
mapfile -t pieces < <(grep -rhoE 'DRAWL_(NEEDS|STOPS)\("[^"]+"' "$source_dir"/core "$source_dir"/fight "$source_dir"/lines |
  sed -E 's/^DRAWL_(NEEDS|STOPS)\("//; s/"$//' | tr '{' '\n' | sed -E 's/^[ux]?\}//' | awk 'length($0) >= 8' | sort -u)
if (( ${#pieces[@]} < 50 )); then
  echo "found only ${#pieces[@]} hook texts under $source_dir: is it the source folder?" >&2
  exit 1
fi

hooks="explain(Block|Ped|Pair|ScanEnd|Path|Test|Dwell)"
failed=0
if grep -qE "$hooks" <<<"$symbols"; then
  echo "[MISSED] no explain symbol in the link of $binary ($link_map):"
  grep -E "$hooks" <<<"$symbols" | head -n 5
  failed=1
else
  echo "[met]    no explain symbol in the link of $binary"
fi
found=0
for piece in "${pieces[@]}"; do
  if grep -qaF -- "$piece" "$binary"; then
    echo "[MISSED] $binary holds the hook text \"$piece\""
    found=1
  fi
done
if (( found )); then
  failed=1
else
  echo "[met]    none of the ${#pieces[@]} hook texts in $binary"
fi
exit $failed
