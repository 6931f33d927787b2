#!/usr/bin/env bash
# Runs scenarios through the Linux drawl-sim and, under wine, through drawl-sim.exe hosting
# the real drawl.asi, and requires the two outputs (timeline and verdicts) to be identical
# byte for byte, with the same exit status. With --must-pass the runs must also meet every
# expectation.
#   compare-runs.sh [--must-pass] SOURCE_DIR LINUX_SIM WINE_RUN PREFIX SIM_EXE DRAWL_ASI SCENARIO...
# Scenario and plug-in paths are taken relative to SOURCE_DIR, as both runs print them.
set -uo pipefail

must_pass=0
if [[ $1 == --must-pass ]]; then
  must_pass=1
  shift
fi
source_dir=$1 linux_sim=$2 wine_run=$3 prefix=$4 sim_exe=$5 asi=$6
shift 6

if [[ ! -x $linux_sim ]]; then
  echo "compare-runs: no Linux drawl-sim at $linux_sim (build the linux preset first)" >&2
  exit 2
fi
cd "$source_dir" || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$linux_sim" run "$@" >"$work/linux.out" 2>"$work/linux.err"
linux_status=$?
run_under_wine() {
  "$wine_run" "$prefix" "$sim_exe" --plugin "$asi" run "$@" >"$work/wine.out" 2>"$work/wine.err"
  wine_status=$?
}
run_under_wine "$@"
# drawl-sim.exe prints its scenario's heading before anything else, so a run that failed with
# nothing printed at all never reached it: wine itself did not start it (seen once in a
# loaded CI run). That run alone is repeated, once, and said.
if [[ $wine_status -ne 0 && ! -s $work/wine.out && ! -s $work/wine.err ]]; then
  echo "compare-runs: wine ended with exit status $wine_status before drawl-sim.exe printed anything; running it once more"
  run_under_wine "$@"
fi

cat "$work/wine.out"
cat "$work/wine.err" >&2
failed=0
if ! cmp -s "$work/linux.out" "$work/wine.out"; then
  echo "compare-runs: the wine run's output differs from the Linux run's ($linux_sim, built from the same sources?):"
  diff "$work/linux.out" "$work/wine.out" | head -n 40
  failed=1
fi
if [[ $linux_status -ne $wine_status ]]; then
  echo "compare-runs: exit status $wine_status under wine, $linux_status on Linux"
  cat "$work/linux.err" >&2
  failed=1
fi
if [[ $must_pass -eq 1 && $wine_status -ne 0 ]]; then
  echo "compare-runs: the run under wine did not meet its expectations (exit status $wine_status)"
  failed=1
fi
[[ $failed -eq 0 ]] && echo "compare-runs: identical to the Linux run, exit status $wine_status"
exit $failed
