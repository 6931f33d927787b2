#!/usr/bin/env bash
# Runs a few bundled scenarios with the recording build, each in a folder of its own (a
# recording's name comes from the clock), and reads each recording back with the Linux reader:
# it must end in good order and hold the speech requests the run printed, and the calls (hash
# and pointers' places) and waits of the run's trace, in its order; the recorded run must say
# the same lines as the same scenario with the shipped build. Under wine, with drawl.asi in the
# process too, the recording build neither records nor speaks and leaves a note beside the game.
#   recorded-runs.sh linux SOURCE_DIR WORK_DIR SUMMARY PLAIN_SIM RECORD_SIM
#   recorded-runs.sh wine  SOURCE_DIR WORK_DIR SUMMARY WINE_RUN PREFIX SIM_EXE PLAIN_ASI RECORD_ASI
set -uo pipefail

mode=$1 source_dir=$(realpath "$2") work=$(realpath -m "$3") summary=$(realpath "$4")
shift 4
source "$(dirname "$0")/../check.sh"

scenarios=(scenarios/fight/demo_ambush.json scenarios/everyday/shop_shelf_visits.json
           scenarios/gunfire/unseen_fire_line.json scenarios/gunfire/missed_shot_lines.json)

# run PLUGIN_KIND SCENARIO [OPTION...]: the run's report on standard output, from the current folder.
if [[ $mode == linux ]]; then
  plain_sim=$(realpath "$1") record_sim=$(realpath "$2")
  run() {
    local sim=$record_sim
    [[ $1 == plain ]] && sim=$plain_sim
    "$sim" run "${@:2}"
  }
else
  wine_run=$(realpath "$1") prefix=$(realpath -m "$2") sim_exe=$(realpath "$3") plain_asi=$(realpath "$4") record_asi=$(realpath "$5")
  # The recording goes beside the game's executable: a copy of the stand-in per folder.
  run() {
    if [[ $1 == plain ]]; then
      "$wine_run" "$prefix" "$sim_exe" --plugin "$plain_asi" run "${@:2}"
    else
      cp "$sim_exe" "$(dirname "$sim_exe")/ScriptHookRDR2.dll" "$record_asi" "$record_asi.map" .
      "$wine_run" "$prefix" ./drawl-sim.exe --plugin ./drawl-record.asi run "${@:2}"
    fi
  }
fi

# The lines of a run's report as line, voice and record, one a line.
lines_of() { awk '/ at ms  game timer/ { on = 1; next } /^   verdict/ { on = 0 } on { print $(NF-2), $(NF-1), $NF }' "$1"; }
# The calls and waits of a trace, as drawl-record-summary --calls lists them.
calls_of() {
  jq -r 'if .kind == "call" then .hash + ([.args[] | objects | select(has("to")) | " " + .to] | join(""))
         elif .kind == "wait" then "wait \(.ms)" else empty end' "$1"
}

for scenario in "${scenarios[@]}"; do
  name=$(basename "$scenario" .json)
  folder=$work/$name
  rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 2
  run plain "$source_dir/$scenario" >plain.out 2>plain.err
  check "$name: the shipped build's run meets its expectations" "0" "$?"
  run record "$source_dir/$scenario" --trace trace.jsonl >record.out 2>record.err
  check "$name: the recorded run meets its expectations" "0" "$?"
  check "$name: the recorded run says what the shipped build says" "$(lines_of plain.out)" "$(lines_of record.out)"
  # A keyframe a minute starts a segment file, named "-N" after the first: read in that order.
  mapfile -t recordings < <(ls -- *.drawlrec 2>/dev/null | sort -t- -k4,4n)
  check "$name: the run's folder holds its recording" "1" "$(( ${#recordings[@]} > 0 ))"
  "$summary" --calls "${recordings[@]}" >summary.out 2>&1
  check "$name: the recording reads to its end" "finished" \
    "$(sed -n 's/^file [^:]*: \([a-z ]*\).*/\1/p' summary.out | tail -n 1)"
  check "$name: the recording's speech requests are the run's lines" "$(lines_of record.out)" \
    "$(sed -n 's/^line //p' summary.out)"
  calls_of trace.jsonl >trace.calls
  grep -E '^(0x|wait )' summary.out >recorded.calls
  check "$name: the recording holds the run's calls and waits, in order" "" \
    "$(diff trace.calls recorded.calls | head -n 5)"
done

# A folder that takes no file (the game's, say): no recording, and the game goes on as ever.
if [[ $mode == linux ]]; then
  cd /proc || exit 2
  run plain "$source_dir/${scenarios[0]}" >"$work/plain.out" 2>&1
  run record "$source_dir/${scenarios[0]}" >"$work/unwritable.out" 2>&1
  check "in a folder that takes no file: the recording build's run meets its expectations" "0" "$?"
  check "in a folder that takes no file: the same lines" "$(lines_of "$work/plain.out")" \
    "$(lines_of "$work/unwritable.out")"
fi

if [[ $mode == wine ]]; then
  folder=$work/beside_drawl
  rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 2
  cp "$sim_exe" "$(dirname "$sim_exe")/ScriptHookRDR2.dll" "$record_asi" "$record_asi.map" .
  "$wine_run" "$prefix" ./drawl-sim.exe --beside "$plain_asi" --plugin ./drawl-record.asi \
    run "$source_dir/${scenarios[0]}" >record.out 2>record.err
  check "beside drawl.asi: the recording build says nothing" "" "$(lines_of record.out)"
  check "beside drawl.asi: no recording" "0" "$(ls -- *.drawlrec 2>/dev/null | wc -l)"
  check "beside drawl.asi: a note says to remove one of the two" "1" \
    "$(grep -c 'Keep one of the two' drawl-record-not-running.txt 2>/dev/null)"
fi
exit $failed
