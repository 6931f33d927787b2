#!/usr/bin/env bash
# Each fact in one place, checked from outside the code:
#   - a line the plug-in can say is written in at most two source files outside tests/,
#     scenarios/ and docs/: its row in the trigger registry and the trigger that says it (a
#     line two triggers say goes through one shared constant);
#   - no block number is written outside the registry and the tick: blocks are counted, not
#     numbered by hand.
#   one_place.sh DRAWL_SIM SOURCE_DIR
set -u
sim=$(realpath "$1")
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"
cd "$2" || exit 2

# The tracked sources, or, away from a git checkout, every such file outside the build output.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- '*.h' '*.cpp' '*.cmake' '*.sh' '*.txt' '*.tsv' '*.def' '*.in' '*.dict' 'CMakeLists.txt'
  else
    find . \( -path ./build -o -path ./dist -o -path ./.git \) -prune -o -type f \
      \( -name '*.h' -o -name '*.cpp' -o -name '*.cmake' -o -name '*.sh' -o -name '*.txt' -o -name '*.tsv' \
         -o -name '*.def' -o -name '*.in' -o -name '*.dict' \) -print | sed 's|^\./||'
  fi | grep -v -E '^(tests|scenarios|docs)/'
}
mapfile -t files < <(sources)
(( ${#files[@]} > 0 )) || { echo "one_place: no source files found (is this a git checkout?)"; exit 2; }

mapfile -t lines < <("$sim" lines | sed '1d;$d' | awk '{print $1}')
(( ${#lines[@]} > 0 )) || fail "drawl-sim lines listed no line"
for line in "${lines[@]}"; do
  mapfile -t holders < <(grep -l -w -F -- "$line" "${files[@]}")
  (( ${#holders[@]} <= 2 )) || fail "the line $line is written in ${#holders[@]} files: ${holders[*]}"
done

numbered=$(grep -n -E '\b[Bb]locks? [0-9]+' "${files[@]}" | grep -v -E '^core/(trigger_registry\.h|script_main\.cpp):')
[[ -z $numbered ]] || fail "a block number written by hand: $numbered"

echo "$failures failures"
[[ $failures -eq 0 ]]
