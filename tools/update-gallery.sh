#!/usr/bin/env bash
# Rewrites what the README shows from drawl-sim itself: the list of bundled scenarios and the
# demo's picture. Run from the source tree after adding or changing a scenario.
#   tools/update-gallery.sh [DRAWL_SIM]     (build/linux/drawl-sim by default)
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${1:-build/linux/drawl-sim}
list=$(mktemp)
trap 'rm -f "$list"' EXIT
"$sim" list >"$list"
awk -v list="$list" '
  /^<!-- drawl-sim list -->$/ { print; print "```text"; while ((getline line < list) > 0) print line; print "```"; skip = 1; next }
  /^<!-- end of list -->$/ { skip = 0 }
  !skip { print }
' README.md >README.md.new
mv README.md.new README.md
"$sim" run scenarios/fight/demo_ambush.json --svg docs/demo_ambush.svg >/dev/null
echo "README.md's scenario list and docs/demo_ambush.svg rewritten"
