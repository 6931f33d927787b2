#!/usr/bin/env bash
# The mod developers' outputs of drawl-sim.exe hosting the real drawl.asi under wine, the
# JSON Lines trace and the SVG picture, must be byte for byte the Linux runner's, but for the
# trace's block field, which only the Linux build can fill.
#   compare-tools.sh SOURCE_DIR LINUX_SIM WINE_RUN PREFIX SIM_EXE DRAWL_ASI SCENARIO...
set -uo pipefail
source_dir=$1 linux_sim=$2 wine_run=$3 prefix=$4 sim_exe=$5 asi=$6
shift 6
cd "$source_dir" || exit 2
# Inside the source tree, so wine reaches the outputs by the same relative paths.
work=$(mktemp -d "$source_dir/build/compare-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
rel=${work#"$source_dir"/}

# The Linux build alone knows which block of the tick made each call: its field is left out
# of the comparison, and must be there to be left out.
without_blocks() {
  sed -E 's/,"block":(null|\{"number":[0-9]+,"name":"[a-z_]+"\})//' "$1"
}

failed=0
for scenario in "$@"; do
  name=$(basename "$scenario" .json)
  "$linux_sim" run "$scenario" --trace "$rel/$name.linux.blocks.jsonl" --svg "$rel/$name.linux.svg" >/dev/null
  "$wine_run" "$prefix" "$sim_exe" --plugin "$asi" run "$scenario" --trace "$rel/$name.wine.jsonl" --svg "$rel/$name.wine.svg" >/dev/null
  if ! grep -q '"kind":"call".*"block":' "$rel/$name.linux.blocks.jsonl"; then
    echo "compare-tools: $scenario: the Linux trace names no block"
    failed=1
  fi
  if grep -q '"block":' "$rel/$name.wine.jsonl"; then
    echo "compare-tools: $scenario: the wine trace names a block, which the shipped file cannot know"
    failed=1
  fi
  without_blocks "$rel/$name.linux.blocks.jsonl" >"$rel/$name.linux.jsonl"
  for kind in jsonl svg; do
    if ! cmp -s "$rel/$name.linux.$kind" "$rel/$name.wine.$kind"; then
      echo "compare-tools: $scenario: the wine run's .$kind differs from the Linux run's:"
      diff "$rel/$name.linux.$kind" "$rel/$name.wine.$kind" | head -n 6
      failed=1
    fi
  done
  [[ -s $rel/$name.linux.jsonl ]] || { echo "compare-tools: $scenario: no trace written"; failed=1; }
done
[[ $failed -eq 0 ]] && echo "compare-tools: traces and pictures identical to the Linux runs'"
exit $failed
