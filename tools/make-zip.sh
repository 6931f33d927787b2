#!/usr/bin/env bash
# Packs files into a zip that is the same, byte for byte, wherever and whenever it is made:
# the entries in the order given, each under its name as given (a name with a folder in it
# puts the file in that folder, with no entry for the folder itself), dated DATE at midnight
# UTC, with the same permissions, and without the extra fields that would carry access and
# change times or the builder's user and group.
#   make-zip.sh OUT.zip DATE NAME=FILE...      DATE as YYYY-MM-DD
set -euo pipefail

out=$1 date=$2
shift 2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
names=()
for entry in "$@"; do
  name=${entry%%=*} file=${entry#*=}
  mkdir -p "$(dirname "$stage/$name")"
  cp "$file" "$stage/$name"
  chmod 644 "$stage/$name"
  touch -d "$date 00:00:00 UTC" "$stage/$name"
  names+=("$name")
done

mkdir -p "$(dirname "$out")"
rm -f "$out"
out=$(realpath "$out")
# zip takes the times in local time: pin the zone so the stamps do not follow the builder's.
(cd "$stage" && TZ=UTC zip -X -D -q -9 "$out" "${names[@]}")
