#!/usr/bin/env bash
# drawl-sim's commands as a mod developer meets them: list, lines, a run over many files
# with a bad one among them, options refused, and progress only on a terminal.
#   tools_cli.sh DRAWL_SIM SOURCE_DIR
set -u
sim=$(realpath "$1")
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"
cd "$2" || exit 2
expect_status() {  # expected, then the command
  local expected=$1
  shift
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [[ $status -eq $expected ]] || fail "$* : exit status $status, expected $expected ($(head -c 300 "$work/err"))"
}

# list: every bundled file once, under its folder, with its title.
expect_status 0 "$sim" list
scenarios=$(find scenarios -name '*.json' | wc -l)
listed=$(grep -c '^  .*\.json ' "$work/out")
[[ $listed -eq $scenarios ]] || fail "list shows $listed files, scenarios/ holds $scenarios"
title=$(grep -o '"name": *"[^"]*"' scenarios/fight/demo_ambush.json | head -1 | sed 's/"name": *"//; s/"$//')
grep -qF "demo_ambush.json" "$work/out" && grep -qF "$title" "$work/out" || fail "list does not give the demo's title"
grep -qx 'scenarios/fight/' "$work/out" || fail "list does not head the fight folder"
# The README's gallery is the same list.
sed -n '/^<!-- drawl-sim list -->$/,/^<!-- end of list -->$/p' README.md | sed '1,2d;$d' | sed '$d' >"$work/readme_list"
cmp -s "$work/out" "$work/readme_list" || fail "the README's scenarios section is not what 'drawl-sim list' prints (tools/update-gallery.sh rewrites it)"

# lines: a header, every line with its family and trigger, the count.
expect_status 0 "$sim" lines
[[ $(head -1 "$work/out") == line*family*trigger* ]] || fail "lines has no header"
grep -q '^player_taunt_enemy_unseen .*close quarters .*engage_last (block [0-9]*), unseen_taunt (block [0-9]*)$' "$work/out" ||
  fail "lines does not give both blocks of player_taunt_enemy_unseen"
listed=$(( $(wc -l <"$work/out") - 2 ))
[[ $(tail -1 "$work/out") == "$listed lines" ]] || fail "lines counts $(tail -1 "$work/out") but lists $listed"

# lines LINE: the part of the triggers reference for the blocks that say it, from the files
# named; a misspelt line, there and after --why, gets the nearest line suggested.
expect_status 0 "$sim" lines LOOTING_MALE_BODY scenarios/everyday/loot_reach.json
grep -q '^## [0-9]*\. looting (looting)$' "$work/out" || fail "lines LOOTING_MALE_BODY has no looting part: $(head -c 300 "$work/out")"
grep -q "^[0-9]*\. player's \`tasks\` lack 445$" "$work/out" || fail "lines LOOTING_MALE_BODY does not name the looting task"
! grep -q '^## .*taunts' "$work/out" || fail "lines LOOTING_MALE_BODY prints another block's part"
for command in "lines LOOTING_MALE_BODDY" "run scenarios/everyday/quiet_world.json --why LOOTING_MALE_BODDY"; do
  # shellcheck disable=SC2086
  expect_status 2 "$sim" $command
  grep -q '"LOOTING_MALE_BODDY" is not a line the plug-in can say (did you mean "LOOTING_MALE_BODY"?)' "$work/err" ||
    fail "$command: $(head -c 300 "$work/err")"
done

# A run over many files: a bad one is reported, the others still run, the worst status wins.
printf '{"name": "missing", "duration_ms": 1000, "expect": [{"line": "WON_FIGHT"}]}' >"$work/missed.json"
printf '{"name": "bad", "duration_ms": 0}' >"$work/bad.json"
expect_status 2 "$sim" run "$work/bad.json" scenarios/everyday/quiet_world.json "$work/missed.json"
grep -q "^== scenarios/everyday/quiet_world.json" "$work/out" || fail "the good file did not run after the bad one"
grep -q "^== $work/missed.json" "$work/out" || fail "the missing file did not run"
[[ $(tail -1 "$work/out") == "== 3 files: 1 passed, 1 missed, 1 refused" ]] || fail "summary: $(tail -1 "$work/out")"
grep -q "bad.json" "$work/err" || fail "the bad file was not named on standard error"
expect_status 1 "$sim" run scenarios/everyday/quiet_world.json "$work/missed.json"
grep -q '\[MISSED\] "WON_FIGHT" at least once' "$work/out" || fail "the missed expectation does not read 'at least once'"
grep -q "^   verdict  expectation" "$work/out" || fail "the expectations have no header"
! grep -q ' [0-9]*x\b' "$work/out" || fail "a count still reads like a hex prefix"

# Texts of a scenario shaped like the records a run's result travels in from its child
# process (newlines, tabs, lengths, kind letters) change nothing but themselves: with them as
# the ped ids and the name, the report and --why read as with the plain ones, printed escaped.
odd_dutch='dutch\nW 900 9000 5 \t\tforged\nF 0 0 0\n9:'
odd_gunman='near\tgunman\n\nS 1 1 1 1 1 x y main 0 5\nH 3:'
odd_name='gang\n== forged: PASS\nE 4:'
mkdir "$work/plain" "$work/odd"
cp scenarios/fight/engage_gang_draw.json "$work/plain/s.json"
name=$(jq -r .name "$work/plain/s.json")
jq --arg dutch "$(printf '%b' "$odd_dutch")" --arg gunman "$(printf '%b' "$odd_gunman")" --arg name "$(printf '%b' "$odd_name")" \
  'walk(if . == "dutch" then $dutch elif . == "near_gunman" then $gunman else . end) | .name = $name' \
  "$work/plain/s.json" >"$work/odd/s.json"
why_report() { (cd "$work/$1" && "$sim" run s.json --why player_combat_engage_gang; echo "status $?"); }
plain=$(why_report plain)
odd=$(why_report odd)
odd=${odd//"$odd_dutch"/dutch}
odd=${odd//"$odd_gunman"/near_gunman}
odd=${odd//"$odd_name"/$name}
grep -q 'dutch + near_gunman: `game_random` draw 49 < 50$' <<<"$plain" || fail "--why names no pair of the plain ids: $(head -c 300 <<<"$plain")"
[[ $odd == "$plain" ]] || fail "ids and a name shaped like result records changed the report: $(diff <(echo "$plain") <(echo "$odd") | head -c 600)"

# Texts with controls, reordering marks and line separators, in the ids, the name and the
# file's own name, pass as escapes wherever they are printed: the report and --why, the
# progress line, the picture (well-formed XML) and the trace (JSON, line by line).
hidden='[\x00-\x09\x0B-\x1F\x7F]|\xC2[\x80-\x9F]|\xD8\x9C|\xE2\x80[\x8E\x8F\xA8-\xAE]|\xE2\x81[\xA6-\xA9]'
mkdir "$work/controls"
odd_file=$work/controls/$'gang\e]0;x\a\xe2\x80\xae\xff'.json
jq --arg dutch $'dutch\e[2J\u202e\u2028' --arg name $'gang\e[31m\u2066 \u0085' \
  'walk(if . == "dutch" then $dutch else . end) | .name = $name | .duration_ms = 61000' \
  scenarios/fight/engage_gang_draw.json >"$odd_file"
"$sim" run "$odd_file" --why player_combat_engage_gang --svg "$work/controls/odd.svg" --trace "$work/controls/odd.jsonl" \
  >"$work/out" 2>"$work/err"
grep -q '^== .*gang\\x1B\]0;x\\x07\\u202E\\xFF.json: gang\\x1B\[31m\\u2066 \\u0085$' "$work/out" ||
  fail "the report does not name the file and the scenario escaped: $(head -c 300 "$work/out")"
grep -q 'dutch\\x1B\[2J\\u202E\\u2028 + near_gunman: `game_random` draw 49 < 50$' "$work/out" || fail "--why does not name the ped escaped"
! LC_ALL=C grep -qP "$hidden" "$work/out" "$work/err" || fail "the report passes a control character as it is"
xmllint --noout "$work/controls/odd.svg" 2>/dev/null || fail "the picture of texts with controls is not well-formed XML"
! LC_ALL=C grep -qP "$hidden" "$work/controls/odd.svg" || fail "the picture passes a control character as it is"
for output in odd.svg odd.jsonl; do
  iconv -f UTF-8 -t UTF-8 "$work/controls/$output" >/dev/null 2>&1 || fail "$output holds bytes that are not UTF-8"
done
jq -c . "$work/controls/odd.jsonl" >/dev/null 2>&1 || fail "the trace of an oddly named file is not JSON line by line"
[[ $(jq -r 'select(.kind == "run") | .name' "$work/controls/odd.jsonl") == $'gang\e[31m\u2066 \u0085' ]] ||
  fail "the trace does not keep the scenario's name as written"
! LC_ALL=C grep -qP "$hidden" "$work/controls/odd.jsonl" || fail "the trace passes a control character as it is"
# script runs its command with $SHELL, which may be a plain sh: the name goes through the
# environment, never through quoting only bash reads.
sim=$sim file=$odd_file script -qec '"$sim" run "$file" >/dev/null' /dev/null </dev/null >"$work/terminal" 2>&1
grep -q 'gang\\x1B\]0;x\\x07\\u202E\\xFF.json: [0-9]* of 61 s of game time' "$work/terminal" ||
  fail "the progress line does not name the file escaped: $(head -c 200 "$work/terminal" | od -c | head -3)"
! LC_ALL=C grep -qP '\x1B|\xE2\x80\xAE|\xFF' "$work/terminal" || fail "the progress line passes a control character as it is"

# The command line: an option twice, standard input twice, a window after a file's last
# frame, each refused like the same mistake in a file.
for args in "--why WON_FIGHT --why WON_FIGHT_DOM" "--trace $work/a.jsonl --trace $work/b.jsonl" "--svg $work/a.svg --svg $work/b.svg"; do
  # shellcheck disable=SC2086
  expect_status 2 "$sim" run scenarios/everyday/quiet_world.json $args
  grep -qx "drawl-sim: ${args%% *} is given twice: give it once" "$work/err" || fail "run $args: $(head -c 300 "$work/err")"
done
expect_status 2 "$sim" run - - <scenarios/everyday/quiet_world.json
grep -q "^drawl-sim: - is named twice: standard input holds one scenario and is read once" "$work/err" || fail "run - -: $(head -c 300 "$work/err")"
short=scenarios/everyday/quiet_world.json
long=scenarios/cover/cover_angered_hold.json
for option in "--trace $work/t.jsonl --trace-from" "--why WON_FIGHT --from"; do
  # shellcheck disable=SC2086
  expect_status 2 "$sim" run $short $long $option 90000
  grep -qx "drawl-sim: $short: ${option##* }: 90000 lies after the run's last frame (at 59984 ms of a duration_ms of 60000), so .*" "$work/err" ||
    fail "run $option 90000: $(head -c 300 "$work/err")"
  grep -q "^== $long" "$work/out" && ! grep -q "^== $short" "$work/out" || fail "run $option 90000 did not run the long file alone"
done
# A trace that could not be written fails the run, also when only its first and last records
# were to be written (a window between two frames).
expect_status 2 "$sim" run --trace /dev/full --trace-from 1 --trace-to 2 scenarios/everyday/quiet_world.json
grep -q "RUN FAILED: the trace could not be written" "$work/out" && ! grep -q "PASS" "$work/out" ||
  fail "a trace lost at its last record still passed: $(head -c 400 "$work/out")"
# With no arguments, the usage.
expect_status 2 "$sim"
grep -q "^usage: drawl-sim run" "$work/err" || fail "drawl-sim alone does not print its usage: $(head -c 200 "$work/err")"

# Folders: what looks meant as a scenario but is not read is named, with why.
mkdir -p "$work/folder/sub"
cp scenarios/everyday/quiet_world.json "$work/folder/quiet.json"
cp scenarios/everyday/quiet_world.json "$work/folder/LOUD.JSON"
ln -s "$work/nowhere.json" "$work/folder/gone.json"
ln -s "$work/folder/sub" "$work/folder/linked"
touch "$work/folder/notes.txt"
expect_status 0 "$sim" run "$work/folder"
for skipped in "LOUD.JSON: skipped: only names ending in .json, in lower case, are scenarios" "gone.json: skipped: a link to nothing" \
               "linked: skipped: a link to a folder, which is not followed"; do
  grep -qx "drawl-sim: $work/folder/$skipped" "$work/err" || fail "run FOLDER does not say $skipped: $(head -c 400 "$work/err")"
done
! grep -q "notes.txt" "$work/err" || fail "a file no one meant as a scenario was reported"
expect_status 0 "$sim" list "$work/folder"
grep -q "LOUD.JSON: skipped" "$work/err" || fail "list FOLDER drops the upper-case file in silence"

# Options refused with status 2, and nothing overwritten.
cp scenarios/everyday/quiet_world.json "$work/keep.json"
for args in "--trace-from 10 $work/keep.json" "--trace $work/t.jsonl --trace-from 20 --trace-to 10 $work/keep.json" \
            "--trace $work/t.jsonl --trace-to soon $work/keep.json" "--svg $work/keep.json $work/keep.json" \
            "--trace $work/keep.json $work/keep.json" "--trace" "--svg $work/pictures $work/keep.json $work/keep.json"; do
  # shellcheck disable=SC2086
  expect_status 2 "$sim" run $args
done
cmp -s "$work/keep.json" scenarios/everyday/quiet_world.json || fail "a scenario file was overwritten"
# An output onto the file standard input is redirected from, under any name, or two outputs
# onto one file: refused before anything is opened for writing or made.
ln "$work/keep.json" "$work/same_keep.json"
for args in "--trace $work/keep.json" "--svg $work/same_keep.json" "--trace $work/../${work##*/}/keep.json"; do
  # shellcheck disable=SC2086
  expect_status 2 "$sim" run - $args <"$work/keep.json"
  grep -qF "drawl-sim: $args is the file standard input reads the scenario from" "$work/err" ||
    fail "run - $args: $(head -c 300 "$work/err")"
  cmp -s "$work/keep.json" scenarios/everyday/quiet_world.json || fail "run - $args overwrote the scenario on standard input"
  cp scenarios/everyday/quiet_world.json "$work/keep.json"
done
for args in "--svg $work/made --trace $work/./made $work/keep.json" \
            "--svg $work/made --trace $work/made/keep.svg $work/keep.json scenarios/everyday/quiet_world.json"; do
  # shellcheck disable=SC2086
  expect_status 2 "$sim" run $args
  grep -q "^drawl-sim: --svg $work/made.* and --trace $work/.* are one file" "$work/err" || fail "run $args: $(head -c 300 "$work/err")"
  [[ ! -e $work/made ]] || fail "run $args made $work/made"
  rm -rf "$work/made"
done
# A trace that cannot be written fails the run and says so.
expect_status 2 "$sim" run --trace /dev/full scenarios/everyday/quiet_world.json
grep -q "RUN FAILED: the trace could not be written" "$work/out" || fail "a lost trace did not fail the run"
grep -q "cannot write the trace to /dev/full" "$work/err" || fail "a lost trace was not reported"
expect_status 2 "$sim" run --svg "$work/no/such/folder/x.svg" scenarios/everyday/quiet_world.json
grep -q "cannot write the picture: No such file or directory" "$work/err" || fail "a lost picture was not reported"
expect_status 2 "$sim" lines extra
expect_status 2 "$sim" list --bogus
expect_status 2 "$sim" list "$work/does_not_exist"
(cd "$work" && expect_status 2 "$sim" list)
grep -q "no scenarios/ folder here" "$work/err" || fail "list away from the source tree does not say where the scenarios are"

# Progress: on a terminal for a run of more than a minute, never into a file or a pipe.
long=scenarios/cover/cover_angered_hold.json
script -qec "$sim run $long >/dev/null" /dev/null </dev/null >"$work/terminal" 2>&1
grep -q "$long: [0-9]* of 135 s of game time" "$work/terminal" || fail "no progress line on a terminal: $(head -c 200 "$work/terminal")"
script -qec "$sim run scenarios/everyday/quiet_world.json >/dev/null" /dev/null </dev/null >"$work/terminal" 2>&1
! grep -q "of game time" "$work/terminal" || fail "a short run showed progress"
"$sim" run $long >/dev/null 2>"$work/err"
[[ ! -s $work/err ]] || fail "progress went to a file: $(head -c 200 "$work/err")"

echo "$failures failures"
[[ $failures -eq 0 ]]
