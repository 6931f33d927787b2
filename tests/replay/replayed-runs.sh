#!/usr/bin/env bash
# Records one bundled scenario in a folder of its own (a recording's name comes from the clock)
# and replays the recording: every replay must run through, say the recorded run's lines at the
# same times and make the recorded run's calls, in order. On Linux: recorded with
# drawl-sim-record, replayed by drawl-sim. Under wine: recorded by drawl-record.asi and by
# drawl-sim-record, each replayed against the shipped drawl.asi under wine and by the Linux
# drawl-sim.
#   replayed-runs.sh linux SOURCE_DIR WORK_DIR SCENARIO SIM RECORD_SIM
#   replayed-runs.sh wine  SOURCE_DIR WORK_DIR SCENARIO SIM RECORD_SIM WINE_RUN PREFIX SIM_EXE PLAIN_ASI RECORD_ASI
set -uo pipefail

mode=$1 source_dir=$(realpath "$2") work=$(realpath -m "$3") scenario=$(realpath "$4")
sim=$(realpath "$5") record_sim=$(realpath "$6")
shift 6
source "$(dirname "$0")/../check.sh"
if [[ $mode == wine ]]; then
  wine_run=$(realpath "$1") prefix=$(realpath -m "$2") sim_exe=$(realpath "$3") plain_asi=$(realpath "$4")
  record_asi=$(realpath "$5")
fi

name=$(basename "$scenario" .json)
folder=$work/$name
rm -rf "$folder" && mkdir -p "$folder" || exit 2

# The lines of a report, without the frame (a replay counts the script's resumes, not the
# stand-in's frames) and without the stand-in's note that the player was already speaking.
lines_of() {
  awk '/ at ms  game timer/ { on = 1; next } /^   (verdict|note|REPLAY|PASS|FAIL|RUN)/ { on = 0 }
       on { line = substr($0, 1, 36) substr($0, 45); sub(/  \(already speaking\)$/, "", line); print line }' "$1"
}
# The calls and waits of a trace: the function, each argument (a ped by its handle, a hash
# without its name, a pointer by its place, a speech request by its line and voice) and each
# wait's length.
calls_of() {
  jq -r 'if .kind == "call" then
           .hash + " " + ([.args[] | if type == "object" then
                             (if has("handle") then .handle elif has("hash") then .hash
                              else .to + " " + (.line // "") + " " + (.voice // "") end)
                           else . end | tostring] | join(","))
         elif .kind == "wait" then "wait \(.ms)" else empty end' "$1"
}

# replay_with KIND RECORDING OUT: KIND linux or wine; the report in OUT.out, the trace in OUT.jsonl.
replay_with() {
  local status
  if [[ $1 == linux ]]; then
    "$sim" replay "$2" --trace "$3.jsonl" >"$3.out" 2>"$3.err"
  else
    "$wine_run" "$prefix" "$sim_exe" --plugin "$plain_asi" replay "$2" --trace "$3.jsonl" >"$3.out" 2>"$3.err"
  fi
  status=$?
  check "$name: the $1 replay of $(basename "$(dirname "$2")")'s recording runs through" "0 REPLAYED" \
    "$status $(grep -o 'REPLAYED' "$3.out")"
}

# A replay's trace without the blocks, which only the Linux build names.
without_blocks() { sed 's/,"block":.*}$/}/' "$1"; }

# compare_replays RECORDED_FOLDER KIND...: each replay of the folder's recording against its
# run; the first one's calls against the run's, every other one's trace against the first one's.
compare_replays() {
  local recorded=$1 first=$2 kind recording
  shift
  recording=$(ls "$recorded"/*.drawlrec 2>/dev/null)
  check "$name: one recording in $(basename "$recorded")" "1" "$(wc -w <<<"$recording")"
  for kind in "$@"; do
    replay_with "$kind" "$recording" "$recorded/$kind-replay"
    check "$name: the $kind replay says the recorded run's lines at their times" "$(lines_of "$recorded/run.out")" \
      "$(lines_of "$recorded/$kind-replay.out")"
  done
  check "$name: the $first replay makes the recorded run's calls and waits, in order" "" \
    "$(diff <(calls_of "$recorded/run.jsonl") <(calls_of "$recorded/$first-replay.jsonl") | head -n 5)"
  for kind in "${@:2}"; do
    check "$name: the $kind replay's trace is the $first replay's" "" \
      "$(cmp <(without_blocks "$recorded/$first-replay.jsonl") <(without_blocks "$recorded/$kind-replay.jsonl") 2>&1)"
  done
  rm -f "$recorded"/*.jsonl
}

mkdir -p "$folder/linux-recorded" && cd "$folder/linux-recorded" || exit 2
"$record_sim" run "$scenario" --trace run.jsonl >run.out 2>run.err
check "$name: the recorded run on Linux meets its expectations" "0" "$?"

if [[ $mode == linux ]]; then
  compare_replays "$folder/linux-recorded" linux
  exit $failed
fi

# drawl-record.asi writes beside the game's executable: a copy of the stand-in in the folder.
mkdir -p "$folder/wine-recorded" && cd "$folder/wine-recorded" || exit 2
cp "$sim_exe" "$(dirname "$sim_exe")/ScriptHookRDR2.dll" "$record_asi" "$record_asi.map" .
"$wine_run" "$prefix" ./drawl-sim.exe --plugin ./drawl-record.asi run "$scenario" --trace run.jsonl >run.out 2>run.err
check "$name: the recorded run under wine meets its expectations" "0" "$?"
rm -f drawl-sim.exe ScriptHookRDR2.dll drawl-record.asi drawl-record.asi.map
compare_replays "$folder/wine-recorded" linux wine
compare_replays "$folder/linux-recorded" linux wine
exit $failed
