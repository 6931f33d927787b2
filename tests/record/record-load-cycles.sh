#!/usr/bin/env bash
# The recording build loaded, run and freed again and again in one process under wine, from a
# folder of its own: every run leaves a recording that reads to its end, and the load cycles'
# checks pass, its committed memory's growth among them.
#   record-load-cycles.sh SOURCE_DIR WORK_DIR SUMMARY WINE_RUN PREFIX SIM_EXE RECORD_ASI
set -uo pipefail

source_dir=$(realpath "$1") work=$(realpath -m "$2") summary=$(realpath "$3") wine_run=$(realpath "$4")
prefix=$(realpath -m "$5") sim_exe=$(realpath "$6") record_asi=$(realpath "$7")
source "$(dirname "$0")/../check.sh"

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
cp "$sim_exe" "$(dirname "$sim_exe")/ScriptHookRDR2.dll" "$record_asi" "$record_asi.map" .
"$wine_run" "$prefix" ./drawl-sim.exe --plugin ./drawl-record.asi \
  check-load-cycles "$source_dir/scenarios/fight/demo_ambush.json" >cycles.out 2>&1
check "the load cycles ran" "1" "$(grep -c ' cycles of load, ' cycles.out)"
check "the load cycles' checks pass" "" "$(grep 'MISSED' cycles.out)"
cycles=$(sed -n 's/^ *\([0-9][0-9]*\) cycles of load.*/\1/p' cycles.out)
check "a recording for each of the ${cycles:-?} runs" "${cycles:-the count of cycles}" \
  "$(ls -- *.drawlrec 2>/dev/null | wc -l)"
unfinished=$(for file in *.drawlrec; do "$summary" "$file" | grep '^file ' | grep -v ': finished:'; done)
check "every recording reads to its end" "" "$(head -n 3 <<<"$unfinished")"
exit $failed
