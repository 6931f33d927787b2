#!/usr/bin/env bash
# drawl-sim.exe hosts a copy of drawl.asi beside its symbol map as it is written, and refuses,
# naming what is wrong, to host it beside no map or beside a map spoilt in each way below.
#   check-map-errors.sh SOURCE_DIR WINE_RUN PREFIX SIM_EXE DRAWL_ASI SCENARIO
set -uo pipefail
source_dir=$1 wine_run=$2 prefix=$3 sim_exe=$4 asi=$5 scenario=$6
cd "$source_dir" || exit 2
# Inside the source tree, so wine reaches the copy by the same relative path.
work=$(mktemp -d "$source_dir/build/map-errors.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=${work#"$source_dir"/}/drawl.asi
cp "$asi" "$copy"

source "$(dirname "$0")/../check.sh"

# The spoilt line below is tick's: the messages name it by number.
line=$(grep -n -m 1 '^tick ' "$asi.map" | cut -d: -f1)
[[ -n $line ]] || { echo "$asi.map has no line for tick" >&2; exit 1; }
# What, as a sed script, spoils the map ("-": no map at all), and what the run must say then.
cases=(
  "as written|s/^//|"
  "no map|-|cannot read the symbol map $copy.map"
  "an RVA without its 0x|s/^tick 0x/tick /|$copy.map:$line: not a \"name rva\" line"
  "a third field|s/^tick .*/& data/|$copy.map:$line: not a \"name rva\" line"
  "an RVA past 32 bits|s/^tick 0x.*/tick 0x100000000/|$copy.map:$line: not a \"name rva\" line"
  "a symbol twice|/^tick /p|$copy.map:$((line + 1)): the symbol tick comes twice"
  "no line for a cell's symbol|/^aim /d|the symbol map $copy.map has no symbol aim"
  "a cell past the image's end|s/^tick .*/tick 0xfffff000/|the cell weaponSlots (tick in $copy.map) lies outside $copy's image"
  "comments only|/^[^#]/d|the symbol map $copy.map names no symbol"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what spoil message <<<"$entry"
  rm -f "$copy.map"
  [[ $spoil == - ]] || sed -e "$spoil" "$asi.map" >"$copy.map"
  output=$("$wine_run" "$prefix" "$sim_exe" --plugin "$copy" run "$scenario" 2>&1)
  status=$?
  if [[ -z $message ]]; then
    check "$what: the run passes" "0" "$status"
  else
    check "$what: the run fails" "1" "$status"
    check "$what: it says so" "RUN FAILED: cannot load the plug-in: $message" \
      "$(grep -o -F -m 1 "RUN FAILED: cannot load the plug-in: $message" <<<"$output" || grep -m 1 'RUN FAILED' <<<"$output")"
  fi
done

exit $failed
