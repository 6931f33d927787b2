#!/usr/bin/env bash
# Builds drawl.asi, drawl-record.asi and the release zip that holds both twice from the same
# sources, in two fresh build folders of the windows preset with names of different lengths,
# and requires both builds, and the files in dist/, to be the same byte for byte.
#   check-reproducible.sh SOURCE_DIR WORK_DIR ZIP_NAME DIST_ASI DIST_ZIP
set -uo pipefail

source_dir=$1 work=$2 zip_name=$3 dist_asi=$4 dist_zip=$5
# A make above us must not lend these builds its job server.
unset MAKEFLAGS MFLAGS MAKELEVEL

rm -rf "$work"
mkdir -p "$work"
build() {  # build FOLDER: configure and build only what the zip needs
  cmake -S "$source_dir" --preset windows -B "$1" -DDRAWL_DIST_DIR="$1/dist" >"$1.log" 2>&1 &&
    cmake --build "$1" --target drawl_zip -j 4 >>"$1.log" 2>&1
}
# One after the other and a second apart, so that a time stamped into either would differ.
first=$work/a second=$work/second-build
for folder in "$first" "$second"; do
  [[ $folder == "$second" ]] && sleep 1
  if ! build "$folder"; then
    echo "check-reproducible: the build in $folder failed; its log:"
    tail -n 30 "$folder.log"
    exit 1
  fi
done

failed=0
same() {  # same DESCRIPTION FILE FILE
  if cmp -s "$2" "$3"; then
    echo "[met]    $1: $(stat -c %s "$2") bytes, sha256 $(sha256sum <"$2" | cut -c1-16)"
  else
    echo "[MISSED] $1"
    echo "         $2: $(stat -c %s "$2" 2>&1) bytes; $3: $(stat -c %s "$3" 2>&1) bytes"
    cmp -l "$2" "$3" 2>&1 | head -n 5 | sed 's/^/         differ at (offset, octal bytes): /'
    failed=1
  fi
}
same "the two builds' drawl.asi" "$first/drawl.asi" "$second/drawl.asi"
same "the two builds' drawl-record.asi" "$first/drawl-record.asi" "$second/drawl-record.asi"
same "the two builds' zips" "$first/dist/$zip_name" "$second/dist/$zip_name"
same "drawl.asi in dist/ is the fresh builds'" "$dist_asi" "$first/dist/drawl.asi"
same "the zip in dist/ is the fresh builds'" "$dist_zip" "$first/dist/$zip_name"

[[ $failed -eq 0 ]] && rm -rf "$work"
exit $failed
