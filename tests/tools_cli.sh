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
grep -q "dutch + near_gunman: draw 49 < 50$" <<<"$plain" || fail "--why names no pair of the plain ids: $(head -c 300 <<<"$plain")"
[[ $odd == "$plain" ]] || fail "ids and a name shaped like result records changed the report: $(diff <(echo "$plain") <(echo "$odd") | head -c 600)"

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
