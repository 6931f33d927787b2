#!/usr/bin/env bash
# Every bundled scenario's picture is a well-formed SVG document that keeps to the elements
# and attribute values of SVG (tests/svg_subset.rng), and the README's picture is the one its
# command makes today.
#   svg_pictures.sh DRAWL_SIM SOURCE_DIR
set -u
sim=$(realpath "$1")
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"
cd "$2" || exit 2

"$sim" run scenarios --svg "$work/pictures" >/dev/null
status=$?
[[ $status -eq 0 ]] || fail "drawl-sim run scenarios --svg: exit status $status"
scenarios=$(find scenarios -name '*.json' | wc -l)
pictures=$(find "$work/pictures" -name '*.svg' | wc -l)
[[ $pictures -eq $scenarios ]] || fail "$pictures pictures for $scenarios scenarios"
for picture in "$work"/pictures/*.svg; do
  xmllint --noout --relaxng tests/svg_subset.rng "$picture" 2>"$work/invalid" ||
    { fail "$picture is not valid: $(head -3 "$work/invalid")"; continue; }
  root=$(xmllint --xpath 'namespace-uri(/*)' "$picture")
  [[ $root == http://www.w3.org/2000/svg ]] || fail "$picture: the root is not an SVG element ($root)"
  width=$(xmllint --xpath 'string(/*/@width)' "$picture")
  [[ $width == 1200 ]] || fail "$picture: $width px wide, not 1200"
done

# The lines said and the expectations of the demo are all in its picture.
demo=$work/pictures/demo_ambush.svg
for text in spurs_horse_blizzard player_combat_engage_gang WON_FIGHT_ODRISCOLL_DOM LOOTING_MALE_BODY "player in combat" "the world" "lines said" "expectations"; do
  grep -q "$text" "$demo" || fail "the demo's picture does not show $text"
done
# One mark per line said; a burst of one line gets one label with its count.
for picture_lines in demo_ambush:6 wagon_stopped_passes:299; do
  picture=$work/pictures/${picture_lines%:*}.svg
  marks=$(xmllint --xpath 'count(//*[local-name()="title"][contains(., " ms (frame ")])' "$picture")
  [[ $marks -eq ${picture_lines#*:} ]] || fail "$picture marks $marks lines, not ${picture_lines#*:}"
done
times_sign=$(printf '\xc3\x97')
grep -q ">SPURS_WAGON_FROM_STOP_URGENT $times_sign[0-9]*<" "$work/pictures/wagon_stopped_passes.svg" ||
  fail "the wagon's burst of lines has no counted label"

# Marks of XML, and texts of three-byte characters cut to fit (the dashes fall so that a cut
# by bytes would split one), still make a well-formed picture.
dashes=$(printf '\xe2\x80\x94%.0s' {1..100})
printf '{"name": "<b> & \\"q\\" %s", "duration_ms": 2000, "expect": [{"line": "*", "count": 0, "note": "%s"}]}' \
  "$dashes" "$dashes" >"$work/marks.json"
"$sim" run "$work/marks.json" --svg "$work/marks.svg" >/dev/null || fail "the scenario with marks in its texts did not run"
xmllint --noout --relaxng tests/svg_subset.rng "$work/marks.svg" 2>/dev/null || fail "texts with XML marks or long UTF-8 make an ill-formed picture"

# A missed expectation is marked as missed, a met one as met, in the colours the legend gives them.
printf '{"name": "m", "duration_ms": 2000, "expect": [{"line": "WON_FIGHT", "from_ms": 500}, {"line": "*", "count": 0}]}' >"$work/missed.json"
"$sim" run "$work/missed.json" --svg "$work/missed.svg" >/dev/null
legend_colour() {  # the fill of the swatch beside a legend text
  grep -B1 ">$1<" "$work/missed.svg" | head -1 | sed -E 's/.*fill="(#[0-9a-f]+)".*/\1/'
}
met=$(legend_colour "an expectation met")
missed=$(legend_colour "an expectation missed")
[[ $met == \#* && $missed == \#* && $met != "$missed" ]] || fail "the legend gives no two colours for met and missed ($met, $missed)"
[[ $(grep -c "fill=\"$missed\"" "$work/missed.svg") -ge 3 && $(grep -c "fill=\"$met\"" "$work/missed.svg") -ge 2 ]] ||
  fail "the missed and the met expectation are not marked apart"
grep -q '>MISSED<' "$work/missed.svg" || fail "the missed expectation is not named as missed"

readme_picture=docs/demo_ambush.svg
"$sim" run scenarios/fight/demo_ambush.json --svg "$work/readme.svg" >/dev/null
cmp -s "$work/readme.svg" "$readme_picture" ||
  fail "$readme_picture is not what 'build/linux/drawl-sim run scenarios/fight/demo_ambush.json --svg $readme_picture' makes today (tools/update-gallery.sh rewrites it)"

echo "$pictures pictures checked, $failures failures"
[[ $failures -eq 0 ]]
