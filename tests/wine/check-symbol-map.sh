#!/usr/bin/env bash
# The symbol map the build writes from a DLL's link map agrees with the DLL's own COFF symbol
# table: every name it lists is a global there, at the same RVA. (drawl.asi has no symbol
# table to hold its map to; drawl-nocache.asi, linked the same way, keeps one.) The link map
# names C++ globals demangled, as nm --demangle does.
#   check-symbol-map.sh NM OBJDUMP DLL       the map is DLL.map
set -uo pipefail

nm=$1 objdump=$2 dll=$3 map=$3.map

source "$(dirname "$0")/../check.sh"

[[ -f $map ]] || { echo "[MISSED] $map exists"; exit 1; }
base=$("$objdump" -p "$dll" | awk '$1 == "ImageBase" { print $2 }')
[[ -n $base ]] || { echo "cannot read the image base of $dll" >&2; exit 1; }

# "name rva" for every global nm lists, the RVA as the map writes it.
table=$("$nm" --demangle --defined-only --extern-only "$dll" | while read -r address _ name; do
  printf '%s 0x%x\n' "$name" $((16#$address - 16#$base))
done | sort -u)
listed=$(grep -v '^#' "$map" | sort)

check "$map names some globals" "yes" "$([[ -n $listed ]] && echo yes || echo no)"
check "every global in $map is in $dll's symbol table at the same RVA" "" \
  "$(comm -23 <(echo "$listed") <(echo "$table") | head -n 5)"

exit $failed
