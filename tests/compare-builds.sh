#!/usr/bin/env bash
# Runs scenarios through two Linux drawl-sim builds (the plug-in with and without its frame
# cache) and requires identical output, byte for byte, and the same exit status. Only the
# count of game-function calls in each run's heading may differ: saving calls is the point.
#   compare-builds.sh SIM_A SIM_B SCENARIO...
set -uo pipefail

if [[ $# -lt 3 ]]; then
  echo "usage: compare-builds.sh SIM_A SIM_B SCENARIO..." >&2
  exit 2
fi
sim_a=$1 sim_b=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$sim_a" run "$@" >"$work/a.out" 2>&1
status_a=$?
"$sim_b" run "$@" >"$work/b.out" 2>&1
status_b=$?
for run in a b; do
  sed -E 's/, [0-9]+ game-function calls,/, N game-function calls,/' "$work/$run.out" >"$work/$run.compared"
done

cat "$work/a.out"
failed=0
if ! cmp -s "$work/a.compared" "$work/b.compared"; then
  echo "compare-builds: $sim_b's output differs from $sim_a's:"
  diff "$work/a.compared" "$work/b.compared" | head -n 40
  failed=1
fi
if [[ $status_a -ne $status_b ]]; then
  echo "compare-builds: exit status $status_b from $sim_b, $status_a from $sim_a"
  failed=1
fi
[[ $failed -eq 0 ]] && echo "compare-builds: identical output, exit status $status_a"
exit $failed
