#!/usr/bin/env bash
# drawl-sim asking-order, the pin of what the plug-in asks of the game: in a scratch tree of
# two bundled scenarios, a pin just written holds, and each change to what a run asks (a ped
# moved, a run cut short or made longer) fails at its first call, said in full; a pin edited by
# hand, a scenario not pinned or no longer there, are refused.
#   asking_order.sh DRAWL_SIM SOURCE_DIR
set -u
sim=$(realpath "$1")
source_dir=$(realpath "$2")
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"
mkdir "$work/scenarios"
cp "$source_dir/scenarios/everyday/quiet_world.json" "$source_dir/scenarios/fight/engage_gang_draw.json" "$work/scenarios/"
cd "$work" || exit 2
gang=scenarios/engage_gang_draw.json
cp "$gang" original.json
regenerate='tools/update-asking-order.sh rewrites the pin (drawl-sim asking-order --write pin)'

check() {  # expected status, then the arguments after the pin's folder
  local expected=$1
  shift
  "$sim" asking-order pin "$@" >out 2>err
  local status=$?
  [[ $status -eq $expected ]] || fail "asking-order pin $*: exit status $status, expected $expected ($(head -c 400 out err))"
}

"$sim" asking-order --write pin >out 2>err || fail "--write: $(head -c 300 err)"
[[ -s pin/frames.txt && -s pin/scenarios.txt ]] || fail "--write left no pin: $(ls pin)"
check 0
grep -q '^2 scenarios ask the game every call as pinned in pin$' out || fail "a pin just written does not hold: $(head -c 300 out)"

# Each change, what the pinned and the asked call then read, and where.
while IFS='|' read -r change pinned asked where; do
  jq "$change" original.json >"$gang"
  check 1 "$gang"
  grep -qxF "$gang: the game is asked otherwise than pinned in pin" out || fail "$change: the scenario is not named: $(head -c 300 out)"
  grep -qE "^  first difference at frame [0-9]+ \(tick [0-9]+, \+[0-9]+ ms, game timer [0-9]+\), call [0-9]+ of the frame and [0-9]+ of the run, $where:$" out ||
    fail "$change: the difference is not placed $where: $(sed -n 2p out)"
  grep -qxF "    pinned: $pinned" out || fail "$change: the pinned call is not '$pinned': $(grep pinned: out)"
  grep -qxF "    asked:  $asked" out || fail "$change: the asked call is not '$asked': $(grep asked: out)"
  grep -qE '^    frame [0-9]+ call [0-9]+: ' <(sed -n '/^  the calls just before, as pinned:$/,$p' out) || fail "$change: no calls before it are shown"
  grep -qF "$regenerate" out || fail "$change: the command that rewrites the pin is not named"
done <<'EOF'
.peds[1].pos = [7.25, 0, 0]|GET_DISTANCE_BETWEEN_COORDS [0,0,0,20,0,0,1]|GET_DISTANCE_BETWEEN_COORDS [0,0,0,7.25,0,0,1]|in block 2 hostile_census
.duration_ms = 23000|PLAYER_PED_ID []|nothing more: the run ended here|after the run's last frame
.duration_ms = 25000|nothing more: the pin ends here|PLAYER_PED_ID []|in block 1 snapshot
EOF
cp original.json "$gang"
check 0 "$gang"

# A scenario the pin does not hold, and a pinned one that is gone.
cp scenarios/quiet_world.json scenarios/quiet_copy.json
check 1
grep -qxF "scenarios/quiet_copy.json: not pinned in pin" out || fail "an unpinned scenario passes: $(head -c 300 out)"
rm scenarios/quiet_copy.json scenarios/quiet_world.json
check 1
grep -qxF "scenarios/quiet_world.json: pinned in pin, but not a bundled scenario" out || fail "a scenario gone from the tree passes: $(head -c 300 out)"
cp "$source_dir/scenarios/everyday/quiet_world.json" scenarios/

# A pin edited by hand no longer gives its digests; --write pins all or nothing.
cp pin/frames.txt frames.keep
sed -i '0,/^  GET_DISTANCE_BETWEEN_COORDS \[0,0,0,20,0,0,1\]$/s//  GET_DISTANCE_BETWEEN_COORDS [0,0,0,21,0,0,1]/' pin/frames.txt
cmp -s pin/frames.txt frames.keep && fail "the scratch pin has no call to edit"
check 2
grep -q "pin/frames.txt: line [0-9]*: the calls of frame [0-9a-f]* do not give its digest" err || fail "an edited frame is not refused: $(head -c 300 err)"
cp frames.keep pin/frames.txt
"$sim" asking-order --write pin "$gang" >out 2>err
[[ $? -eq 2 ]] || fail "--write with a file named did not refuse"
exit $((failures > 0))
