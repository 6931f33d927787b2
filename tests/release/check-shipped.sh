#!/usr/bin/env bash
# Checks what the shipped drawl.asi carries besides its code: no debug sections, no symbol
# table, a version resource and no other resource, and neither the source folder nor the
# build folder in any form. (Its import and export tables: tests/wine/check-binary.sh.)
#   check-shipped.sh OBJDUMP DRAWL_ASI SOURCE_DIR BUILD_DIR
set -uo pipefail

objdump=$1 asi=$2 source_dir=$3 build_dir=$4
headers=$("$objdump" -h "$asi") || { echo "cannot read $asi" >&2; exit 1; }
private=$("$objdump" -p "$asi") || exit 1

source "$(dirname "$0")/../check.sh"

check "no .debug_* sections" "" "$(awk '$2 ~ /^\.debug/ { print $2 }' <<<"$headers")"
check "a .rsrc section" ".rsrc" "$(awk '$2 == ".rsrc" { print $2 }' <<<"$headers")"

# objdump prints the resource tree as tables of types, of names and of languages, each
# followed by its entries.
check "resources: one version resource (type 16, id 1, U.S. English) and nothing else" \
  "$(printf '%s\n' 'Type 0x000010' 'Name 0x000001' 'Language 0x000409')" \
  "$(awk '/^The .rsrc Resource Directory section/ { listing = 1; next }
          listing && / Table: / { kind = $2 }
          listing && / Entry: / { sub(/.* Entry: /, ""); sub(/,.*/, ""); sub(/^ID: /, ""); print kind, $0 }
          listing && /^$/ { listing = 0 }' <<<"$private")"

# The COFF file header, after the "PE\0\0" at the offset in the DOS header's last field,
# points at the symbol table and counts its entries (8 and 12 bytes on): both must be 0.
pe_header=$(od -An -tu4 -j 60 -N 4 "$asi" | tr -d ' ')
check "no COFF symbol table (its pointer and count in the file header)" "0 0" \
  "$(od -An -tu4 -j $((pe_header + 4 + 8)) -N 8 "$asi" | xargs)"

# Folders appear as text and, in symbols made from file names, with every other character
# turned into an underscore.
texts=$(strings -a "$asi")
for dir in "$source_dir" "$build_dir"; do
  mangled=$(tr -c '[:alnum:]\n' '_' <<<"$dir")
  check "names nowhere the folder $dir" "" \
    "$(grep -F -e "$dir" -e "$mangled" <<<"$texts" | head -n 3)"
done

exit $failed
