#!/usr/bin/env bash
# Checks a plug-in build's own tables (drawl.asi's, drawl-record.asi's): a 64-bit PE DLL
# importing exactly the functions that the named sections of the list of imports
# (tests/wine/plugin-imports.txt) give, and exporting nothing.
#   check-binary.sh OBJDUMP PLUGIN IMPORTS_LIST SECTION...
set -uo pipefail

objdump=$1 asi=$2 list=$3
shift 3
dump=$("$objdump" -p "$asi") || { echo "cannot read $asi" >&2; exit 1; }

source "$(dirname "$0")/../check.sh"

# Every import as "DLL NAME": the lines after each "DLL Name:" up to the blank.
imports() {
  awk '
    /^\tDLL Name: / { current = $3; next }
    /^$/ { current = "" }
    current != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print current, $3 }' <<<"$dump" | LC_ALL=C sort -u
}

# The lines of the sections named, without comments and blanks.
listed() {
  awk -v wanted=" $* " '
    /^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
    /^#/ || NF == 0 { next }
    index(wanted, " " section " ") { print $1, $2 }' "$list" | LC_ALL=C sort -u
}

check "a PE32+ (64-bit) image" "PE32+" "$(grep -o 'PE32+' <<<"$dump" | head -n1)"
check "a DLL" "DLL" "$(awk '/^Characteristics/ { getline; while ($0 ~ /^\t/) { if ($0 ~ /DLL/) print "DLL"; getline } }' <<<"$dump")"

for section in "$@"; do
  check "$list has the section [$section]" "[$section]" "$(grep -Fx -m 1 "[$section]" "$list")"
done
expected=$(listed "$@") actual=$(imports)
check "lacks none of the imports that $list's [${*// /] [}] list" "" \
  "$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$actual"))"
check "imports nothing they do not list" "" "$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$actual"))"

# The linker writes an export directory for every DLL; it must list nothing.
exports=$(awk '
    /^Number in:/ { counting = 1; next }
    counting && /Export Address Table/ { printf "%s entries, ", $NF }
    counting && /Name Pointer\/Ordinal\] Table/ { printf "%s names", $NF; counting = 0 }
    /^\[Ordinal\/Name Pointer\] Table/ { listing = 1; next }
    listing && /^\t\[/ { printf ", %s", $NF }
    listing && /^$/ { listing = 0 }' <<<"$dump")
if grep -q '^There is an export table' <<<"$dump"; then
  check "exports nothing" "00000000 entries, 00000000 names" "$exports"
else
  check "exports nothing" "" ""
fi

exit $failed
