#!/usr/bin/env bash
# Checks a plug-in build's own tables (drawl.asi's, drawl-record.asi's): a 64-bit PE DLL
# importing exactly ScriptHookRDR2.dll (the host's eight decorated names), KERNEL32.dll (with
# GetTickCount) and msvcrt.dll (with rand), and exporting nothing.
#   check-binary.sh OBJDUMP DRAWL_ASI
set -uo pipefail

objdump=$1
asi=$2
dump=$("$objdump" -p "$asi") || { echo "cannot read $asi" >&2; exit 1; }

source "$(dirname "$0")/../check.sh"

# The names imported from one DLL, sorted: the lines after its "DLL Name:" up to the blank.
imports_of() {
  awk -v dll="$1" '
    /^\tDLL Name: / { current = $3; next }
    /^$/ { current = "" }
    current == dll && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }' <<<"$dump" | sort
}

check "a PE32+ (64-bit) image" "PE32+" "$(grep -o 'PE32+' <<<"$dump" | head -n1)"
check "a DLL" "DLL" "$(awk '/^Characteristics/ { getline; while ($0 ~ /^\t/) { if ($0 ~ /DLL/) print "DLL"; getline } }' <<<"$dump")"

check "imports exactly ScriptHookRDR2.dll, KERNEL32.dll and msvcrt.dll" \
  "$(printf '%s\n' KERNEL32.dll ScriptHookRDR2.dll msvcrt.dll)" \
  "$(awk '/^\tDLL Name: / { print $3 }' <<<"$dump" | sort -u)"

check "imports the host's eight functions under their decorated names, and nothing else of it" \
  "$(printf '%s\n' \
      '?getGlobalPtr@@YAPEA_KH@Z' \
      '?nativeCall@@YAPEA_KXZ' \
      '?nativeInit@@YAX_K@Z' \
      '?nativePush64@@YAX_K@Z' \
      '?scriptRegister@@YAXPEAUHINSTANCE__@@P6AXXZ@Z' \
      '?scriptUnregister@@YAXPEAUHINSTANCE__@@@Z' \
      '?scriptWait@@YAXK@Z' \
      '?worldGetAllPeds@@YAHPEAHH@Z' | sort)" \
  "$(imports_of ScriptHookRDR2.dll)"

check "takes GetTickCount from KERNEL32.dll" "GetTickCount" "$(imports_of KERNEL32.dll | grep -x GetTickCount)"
check "takes rand from msvcrt.dll" "rand" "$(imports_of msvcrt.dll | grep -x rand)"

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
