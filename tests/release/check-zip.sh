#!/usr/bin/env bash
# The release zip holds drawl.asi (the very file in dist/ that the wine tests run), the guide,
# the licence and, in a folder of its own, the recording build (the file its wine tests run),
# in that order and nothing else, each dated the release's date.
#   check-zip.sh ZIP DRAWL_ASI RECORD_ASI LICENSE VERSION DATE
set -uo pipefail

zip=$1 asi=$2 record_asi=$3 license=$4 version=$5 date=$6

source "$(dirname "$0")/../check.sh"

if [[ ! -f $zip ]]; then
  echo "[MISSED] $zip exists"
  exit 1
fi
entries=(drawl.asi README.txt LICENSE.txt record/drawl-record.asi)
check "the archive is sound" "" "$(unzip -tqq "$zip" 2>&1)"
check "holds ${entries[*]}, in that order" "$(printf '%s\n' "${entries[@]}")" "$(unzip -Z1 "$zip")"
# The symbol maps beside the builds are for the stand-in only.
check "holds no symbol map" "" "$(unzip -Z1 "$zip" | grep -F .map)"
same_as() {  # same_as ENTRY FILE: "same" when the zip's ENTRY is FILE byte for byte
  unzip -p "$zip" "$1" | cmp -s - "$2" && echo same || echo different
}
check "its drawl.asi is dist/drawl.asi" "same" "$(same_as drawl.asi "$asi")"
check "its record/drawl-record.asi is the recording build" "same" \
  "$(same_as record/drawl-record.asi "$record_asi")"

guide=$(unzip -p "$zip" README.txt | tr -d '\r')
check "the guide names its version" "drawl $version" "$(head -n 1 <<<"$guide")"
for topic in ScriptHookRDR2.dll "game's folder" Properties "What you will hear" "If it seems silent" \
             "If the game crashes" "If drawl does something odd" record/drawl-record.asi .drawlrec \
             '%LOCALAPPDATA%\drawl\' "Removing it"; do
  check "the guide tells of: $topic" "$topic" "$(grep -o -F -m 1 "$topic" <<<"$guide")"
done
check "the guide has Windows line ends" "$(unzip -p "$zip" README.txt | wc -l)" \
  "$(unzip -p "$zip" README.txt | grep -c $'\r$')"
check "LICENSE.txt is LICENSE" "same" \
  "$(unzip -p "$zip" LICENSE.txt | tr -d '\r' | cmp -s - "$license" && echo same || echo different)"

# zipinfo -T prints each entry's time as yyyymmdd.hhmmss.
check "every entry dated $date 00:00:00" \
  "$(printf "${date//-/}.000000\n%.0s" "${entries[@]}")" "$(zipinfo -T -l "$zip" | awk '/^-/ { print $8 }')"

exit $failed
