#!/usr/bin/env bash
# A table of damaged copies of one recording, each replayed: cut at every chunk boundary, cut
# at random bytes, and with single bytes flipped. A file cut short replays its whole chunks and
# says where it ends (exit status 0); a flipped byte is refused with the chunk it lies in (exit
# status 2) or the replay differs from the recording (1); a file with no whole keyframe is
# refused. Whatever the damage, the lines said are the first lines of the whole file's replay.
# A replay --from a later keyframe starts at the last one the chunks' headers lead to: damage
# before it is none of its concern, damage at or after it is met as from the file's start.
#   damaged-recordings.sh SOURCE_DIR WORK_DIR SIM RECORD_SIM
set -uo pipefail

source_dir=$(realpath "$1") work=$(realpath -m "$2") sim=$(realpath "$3") record_sim=$(realpath "$4")
source "$(dirname "$0")/../check.sh"

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
"$record_sim" run "$source_dir/scenarios/fight/demo_ambush.json" >record.out 2>&1
whole=$(ls -- *.drawlrec)
"$sim" replay "$whole" >whole.out 2>&1
check "the whole recording replays to its end" "0" "$?"

lines_of() { awk '/ at ms  game timer/ { on = 1; next } /^   (note|REPLAY)/ { on = 0 } on' "$1"; }
lines_of whole.out >whole.lines

# The file's layout: the header's length, then each chunk's start (its 21-byte header holds
# the stored length at byte 5, little-endian).
u8() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
size=$(stat -c %s "$whole")
header_end=$((8 + 2 + 1 + $(u8 "$whole" 10) + 7 + 4 + 4))
starts=()
for ((at = header_end; at < size; at += 21 + $(u32 "$whole" $((at + 5))))); do starts+=("$at"); done
check "the recording holds several chunks" "yes" "$( ((${#starts[@]} > 3)) && echo yes)"

# The chunk that byte OFFSET lies in, counted from 0; -1 in the file header.
chunk_of() {
  local i found=-1
  for i in "${!starts[@]}"; do ((starts[i] <= $1)) && found=$i; done
  echo "$found"
}

# replay_case NAME FILE EXPECTED: EXPECTED is "status:words" the report or message must hold.
replay_case() {
  local name=$1 file=$2 status=${3%%:*} words=${3#*:} got
  "$sim" replay "$file" >"$file.out" 2>&1
  got=$?
  lines_of "$file.out" >"$file.lines"
  check "$name: exit status $status, saying '$words'" "$status yes" \
    "$got $(grep -qF -- "$words" "$file.out" && echo yes)"
  check "$name: its lines are the whole replay's first ones" "" \
    "$(diff <(head -n "$(wc -l <"$file.lines")" whole.lines) "$file.lines")"
}

# What FILE, cut at byte OFFSET, gives: refused, naming the file, without a whole keyframe.
cut_expected() {
  local chunk
  chunk=$(chunk_of "$1")
  if ((chunk < 1)); then echo "2:$2"; else echo "0:cut short at chunk $chunk (byte"; fi
}

for i in "${!starts[@]}"; do
  ((i == 0)) && continue
  head -c "${starts[i]}" "$whole" >"$whole.cut$i"
  replay_case "cut before chunk $i" "$whole.cut$i" "0:cut short at chunk $i (byte"
done

# Random bytes, and bytes in the file header and in the first keyframe, whose loss leaves
# nothing to start from.
RANDOM=17
random_offsets() { for _ in $(seq 1 12); do echo $(((RANDOM * 32768 + RANDOM) % size)); done; }
for at in 5 $((header_end + 3)) $(random_offsets); do
  head -c "$at" "$whole" >"$whole.cut-at-$at"
  replay_case "cut at byte $at" "$whole.cut-at-$at" "$(cut_expected "$at" "$whole.cut-at-$at")"
done

for at in 3 $((header_end + 2)) $(random_offsets); do
  cp "$whole" "$whole.flip-$at"
  byte=$(u8 "$whole" "$at")
  printf "$(printf '\\%03o' $((byte ^ 0x10)))" | dd of="$whole.flip-$at" bs=1 seek="$at" conv=notrunc status=none
  chunk=$(chunk_of "$at")
  if ((chunk < 0)); then expected="2:$whole.flip-$at"; else expected="2:chunk $chunk (byte ${starts[chunk]}) is damaged"; fi
  replay_case "byte $at flipped" "$whole.flip-$at" "$expected"
done

# A recording with a keyframe every 5 s, in a folder of its own.
mkdir -p keyframes && cd keyframes || exit 2
DRAWL_KEYFRAME_EVERY_MS=5000 "$record_sim" run "$source_dir/scenarios/fight/demo_ambush.json" >record.out 2>&1
keyframed=$(ls -- *.drawlrec)
starts=() kinds=()
size=$(stat -c %s "$keyframed")
for ((at = header_end; at < size; at += 21 + $(u32 "$keyframed" $((at + 5))))); do
  starts+=("$at") kinds+=("$(u8 "$keyframed" "$at")")
done
keyframe_chunks=()
for i in "${!kinds[@]}"; do ((kinds[i] == 2)) && keyframe_chunks+=("$i"); done
check "the keyframed recording holds several keyframes" "yes" "$( ((${#keyframe_chunks[@]} > 3)) && echo yes)"
last=${keyframe_chunks[-1]}

keyframe_ms() { sed -n 's/^   from the keyframe at +\([0-9]*\) ms.*/\1/p' "$1"; }
# The lines of a report after game time MS, without the frame and tick a replay from a
# keyframe counts from there.
lines_after() {
  lines_of "$1" | awk -v ms="$2" '{ at = $1 == "+" ? $2 : substr($1, 2) } at + 0 > ms + 0 { print substr($0, 1, 36) substr($0, 53) }'
}
"$sim" replay "$keyframed" >whole.out 2>&1
lines_of whole.out >whole.lines
"$sim" replay --from 4294967295 "$keyframed" >last.out 2>&1
check "the keyframed recording replays from its last keyframe to its end" "0 yes" \
  "$? $(grep -qF 'REPLAYED: every call as recorded' last.out && echo yes)"
last_ms=$(keyframe_ms last.out)
"$sim" replay --from $((last_ms - 1)) "$keyframed" >before-last.out 2>&1
before_last_ms=$(keyframe_ms before-last.out)

# from_case NAME FILE EXPECTED FROM_MS: replayed --from past its end, FILE starts at the keyframe
# at FROM_MS, ends as EXPECTED ("status:words") says, and says the whole replay's lines after
# FROM_MS (those before the damage).
from_case() {
  local name=$1 file=$2 status=${3%%:*} words=${3#*:} from=$4 got
  "$sim" replay --from 4294967295 "$file" >"$file.out" 2>&1
  got=$?
  check "$name: from the keyframe at +$from ms, exit status $status, saying '$words'" "$from $status yes" \
    "$(keyframe_ms "$file.out") $got $(grep -qF -- "$words" "$file.out" && echo yes)"
  lines_after "$file.out" "$from" >"$file.lines"
  check "$name: its lines are the whole replay's first ones after +$from ms" "" \
    "$(diff <(lines_after whole.out "$from" | head -n "$(wc -l <"$file.lines")") "$file.lines")"
}

flipped() {
  cp "$keyframed" "$2"
  printf "$(printf '\\%03o' $(($(u8 "$keyframed" "$1") ^ 0x10)))" | dd of="$2" bs=1 seek="$1" conv=notrunc status=none
}
records_payload=$((starts[last - 1] + 21 + 3))
flipped "$records_payload" records-flipped.drawlrec
from_case "records damaged before the last keyframe" records-flipped.drawlrec \
  "0:REPLAYED: every call as recorded, to the recording's end" "$last_ms"
replay_case "records damaged before the last keyframe, replayed from the start" records-flipped.drawlrec \
  "2:chunk $((last - 1)) (byte ${starts[last - 1]}) is damaged"
flipped $((starts[last] + 21 + 2)) keyframe-flipped.drawlrec
from_case "the last keyframe damaged" keyframe-flipped.drawlrec \
  "2:chunk $last (byte ${starts[last]}) is damaged: its payload's checksum does not match" "$before_last_ms"
flipped $((starts[last] + 3)) keyframe-header-flipped.drawlrec
from_case "the last keyframe's header damaged" keyframe-header-flipped.drawlrec \
  "2:chunk $last (byte ${starts[last]}) is damaged: its header's checksum does not match" "$before_last_ms"
head -c $((starts[last] + 25)) "$keyframed" >keyframe-cut.drawlrec
from_case "cut inside the last keyframe" keyframe-cut.drawlrec "0:cut short at chunk $last (byte ${starts[last]})" \
  "$before_last_ms"
exit $failed
