#!/usr/bin/env bash
# The release zip holds drawl.asi (the very file in dist/ that the wine tests run), the guide
# and the licence, in that order and nothing else, each dated the release's date.
#   check-zip.sh ZIP DRAWL_ASI LICENSE VERSION DATE
set -uo pipefail

zip=$1 asi=$2 license=$3 version=$4 date=$5

source "$(dirname "$0")/../check.sh"

if [[ ! -f $zip ]]; then
  echo "[MISSED] $zip exists"
  exit 1
fi
check "the archive is sound" "" "$(unzip -tqq "$zip" 2>&1)"
check "holds drawl.asi, README.txt and LICENSE.txt, in that order" \
  "$(printf '%s\n' drawl.asi README.txt LICENSE.txt)" "$(unzip -Z1 "$zip")"
# The symbol map beside dist/drawl.asi is for the stand-in only.
check "holds no symbol map" "" "$(unzip -Z1 "$zip" | grep -F .map)"
check "its drawl.asi is dist/drawl.asi" "same" \
  "$(unzip -p "$zip" drawl.asi | cmp -s - "$asi" && echo same || echo different)"

guide=$(unzip -p "$zip" README.txt | tr -d '\r')
check "the guide names its version" "drawl $version" "$(head -n 1 <<<"$guide")"
for topic in ScriptHookRDR2.dll "game's folder" Properties "What you will hear" "If it seems silent" \
             "If the game crashes" "Removing it"; do
  check "the guide tells of: $topic" "$topic" "$(grep -o -F -m 1 "$topic" <<<"$guide")"
done
check "the guide has Windows line ends" "$(unzip -p "$zip" README.txt | wc -l)" \
  "$(unzip -p "$zip" README.txt | grep -c $'\r$')"
check "LICENSE.txt is LICENSE" "same" \
  "$(unzip -p "$zip" LICENSE.txt | tr -d '\r' | cmp -s - "$license" && echo same || echo different)"

# zipinfo -T prints each entry's time as yyyymmdd.hhmmss.
check "every entry dated $date 00:00:00" \
  "$(printf "${date//-/}.000000\n%.0s" 1 2 3)" "$(zipinfo -T -l "$zip" | awk '/^-/ { print $8 }')"

exit $failed
