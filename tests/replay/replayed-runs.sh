#!/usr/bin/env bash
# Records one bundled scenario in a folder of its own (a recording's name comes from the clock),
# with a keyframe every 20 s, and replays the recording: every replay must run through, say the
# recorded run's lines at the same times and make the recorded run's calls, in order. A replay
# from a later keyframe says the whole replay's lines after it (on Linux; under wine it is
# refused). On Linux: recorded with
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

# replay KIND OPTION... FILE...: KIND linux or wine.
replay() {
  if [[ $1 == linux ]]; then
    "$sim" replay "${@:2}"
  else
    "$wine_run" "$prefix" "$sim_exe" --plugin "$plain_asi" replay "${@:2}"
  fi
}

# replay_with KIND OUT FILE...: the report in OUT.out, the trace in OUT.jsonl.
replay_with() {
  replay "$1" --trace "$2.jsonl" "${@:3}" >"$2.out" 2>"$2.err"
  check "$name: the $1 replay of $(basename "$(dirname "$2")")'s recording runs through" "0 REPLAYED" \
    "$? $(grep -o 'REPLAYED' "$2.out")"
}

# The lines of a report after game time MS, by their game time and clocks alone: a replay from
# a keyframe counts frames and ticks from there.
lines_after() {
  lines_of "$1" | awk -v ms="$2" '{ at = $1 == "+" ? $2 : substr($1, 2) } at + 0 > ms + 0 { print substr($0, 1, 36) "  " substr($0, 47) }'
}

# from_keyframes RECORDED_FOLDER KIND: replays from a third and two thirds into the recording.
from_keyframes() {
  local recorded=$1 kind=$2 duration from at status
  # The last wait's game time: waits come in the order of game time.
  duration=$(grep '"kind":"wait"' "$recorded/run.jsonl" | tail -n 1 | sed 's/.*"at_ms":\([0-9]*\).*/\1/')
  for from in $((duration / 3)) $((duration * 2 / 3)); do
    replay "$kind" --from "$from" "$recorded"/*.drawlrec >"$recorded/$kind-from-$from.out" 2>&1
    status=$?
    at=$(sed -n 's/^   from the keyframe at +\([0-9]*\) ms.*/\1/p' "$recorded/$kind-from-$from.out")
    if [[ $kind == wine && -z $at ]]; then
      check "$name: under wine, a replay from a keyframe with the plug-in's state is refused, naming the Linux replay" \
        "2 yes" "$status $(grep -q 'with the Linux drawl-sim' "$recorded/$kind-from-$from.out" && echo yes)"
      continue
    fi
    check "$name: the $kind replay from +$from ms runs through" "0 REPLAYED" \
      "$status $(grep -o 'REPLAYED' "$recorded/$kind-from-$from.out")"
    check "$name: the $kind replay from the keyframe at +$at ms says the whole replay's lines after it" \
      "$(lines_after "$recorded/linux-replay.out" "$at")" "$(lines_after "$recorded/$kind-from-$from.out" "$at")"
  done
}

# A replay's trace without the blocks, which only the Linux build names.
without_blocks() { sed 's/,"block":.*}$/}/' "$1"; }

# The recording keeps the last 15 minutes of a longer run: then it starts at a keyframe that
# holds the plug-in's state, this many ms of the run's game time after the run's start.
kept_from() {
  local first start
  first=$(sed -n 's/^   from the keyframe at +0 ms (tick count \([0-9]*\)).*/\1/p' "$1")
  start=$(sed -n 's/.* ms of game time from game timer [0-9]* and tick count \([0-9]*\):.*/\1/p' "$2")
  echo $(((first - start) & 0xFFFFFFFF))
}

# The run's lines after game time MS; when MS is not 0, by their clocks, line, voice and record
# alone (a replay counts its game time and ticks from its first keyframe).
run_lines_after() {
  lines_of "$1" | awk -v ms="$2" '{ at = $1 == "+" ? $2 : substr($1, 2) }
    ms == 0 { print } ms != 0 && at + 0 > ms + 0 { print substr($0, 13, 24) substr($0, 45) }'
}
replay_lines() { lines_of "$1" | awk -v ms="$2" '{ print (ms == 0 ? $0 : substr($0, 13, 24) substr($0, 45)) }'; }

# compare_replays RECORDED_FOLDER KIND...: each replay of the folder's recording against its
# run; the first one's calls against the run's (its last ones, for a recording that keeps the
# run's last minutes), every other one's trace against the first one's. The shipped drawl.asi
# replays only a recording that keeps the run from its start.
compare_replays() {
  local recorded=$1 first=$2 kind recording kept
  shift
  recording=("$recorded"/*.drawlrec)
  check "$name: a recording in $(basename "$recorded")" "yes" "$([[ -f ${recording[0]} ]] && echo yes)"
  replay_with "$first" "$recorded/$first-replay" "${recording[@]}"
  kept=$(kept_from "$recorded/$first-replay.out" "$recorded/run.out")
  for kind in "$@"; do
    if [[ $kind == wine && $kept != 0 ]]; then
      replay wine "${recording[@]}" >"$recorded/wine-replay.out" 2>&1
      check "$name: under wine, a recording that starts with the plug-in's state is refused, naming the Linux replay" \
        "2 yes" "$? $(grep -q 'with the Linux drawl-sim' "$recorded/wine-replay.out" && echo yes)"
      continue
    fi
    [[ $kind != "$first" ]] && replay_with "$kind" "$recorded/$kind-replay" "${recording[@]}"
    check "$name: the $kind replay says the recorded run's lines at their times" "$(run_lines_after "$recorded/run.out" "$kept")" \
      "$(replay_lines "$recorded/$kind-replay.out" "$kept")"
  done
  calls_of "$recorded/$first-replay.jsonl" >"$recorded/replay.calls"
  check "$name: the $first replay makes the recorded run's calls and waits, in order" "" \
    "$(diff <(calls_of "$recorded/run.jsonl" | tail -n "$(wc -l <"$recorded/replay.calls")") "$recorded/replay.calls" | head -n 5)"
  for kind in "${@:2}"; do
    [[ $kind == wine && $kept != 0 ]] && continue
    check "$name: the $kind replay's trace is the $first replay's" "" \
      "$(cmp <(without_blocks "$recorded/$first-replay.jsonl") <(without_blocks "$recorded/$kind-replay.jsonl") 2>&1)"
  done
}

mkdir -p "$folder/linux-recorded" && cd "$folder/linux-recorded" || exit 2
DRAWL_KEYFRAME_EVERY_MS=20000 "$record_sim" run "$scenario" --trace run.jsonl >run.out 2>run.err
check "$name: the recorded run on Linux meets its expectations" "0" "$?"

if [[ $mode == linux ]]; then
  compare_replays "$folder/linux-recorded" linux
  from_keyframes "$folder/linux-recorded" linux
  rm -f "$folder"/*/*.jsonl
  exit $failed
fi

# drawl-record.asi writes beside the game's executable: a copy of the stand-in in the folder.
mkdir -p "$folder/wine-recorded" && cd "$folder/wine-recorded" || exit 2
cp "$sim_exe" "$(dirname "$sim_exe")/ScriptHookRDR2.dll" "$record_asi" "$record_asi.map" .
DRAWL_KEYFRAME_EVERY_MS=20000 "$wine_run" "$prefix" ./drawl-sim.exe --plugin ./drawl-record.asi run "$scenario" --trace run.jsonl >run.out 2>run.err
check "$name: the recorded run under wine meets its expectations" "0" "$?"
rm -f drawl-sim.exe ScriptHookRDR2.dll drawl-record.asi drawl-record.asi.map
compare_replays "$folder/wine-recorded" linux wine
compare_replays "$folder/linux-recorded" linux wine
from_keyframes "$folder/wine-recorded" linux
from_keyframes "$folder/wine-recorded" wine
rm -f "$folder"/*/*.jsonl
exit $failed
