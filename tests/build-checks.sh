#!/usr/bin/env bash
# Mistakes about the game functions fail the build, with messages that name the row to fix:
# a wrapper that reads another result shape than its row, or pushes other arguments, or names
# no row; a stand-in handler for a function without a row, a row without a handler; two rows
# with one hash. Each case is a source making one mistake (tests/build_checks/) or a copy of the
# project's own source with one; it must not compile, and the compiler must name the row and
# the rule it breaks.
#   build-checks.sh COMPILER SOURCE_DIR
set -uo pipefail

compiler=$1 source_dir=$2
cases=$source_dir/tests/build_checks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$source_dir/tests/check.sh"

# refuses WHAT SOURCE INCLUDE_FIRST TEXT...: SOURCE does not compile (with INCLUDE_FIRST searched
# before the source folder), and the compiler's messages hold every TEXT.
refuses() {
  local what=$1 file=$2 first=$3
  shift 3
  local messages missing=""
  if messages=$("$compiler" -std=c++20 -fsyntax-only -I"$first" -I"$source_dir" "$file" 2>&1); then
    missing="it compiled"
  else
    for text in "$@"; do
      grep -qF -- "$text" <<<"$messages" || missing+="no \"$text\" "
    done
  fi
  check "$what" "" "$missing"
}

refuses "a wrapper reading one cell of a row that gives three" "$cases/wrapper_reads_another_shape.cpp" "$work" \
  '"GET_ENTITY_COORDS"' 'the wrapper reads as many result cells as the row says'
refuses "a wrapper pushing a float where its row lists a ped" "$cases/wrapper_pushes_other_arguments.cpp" "$work" \
  '"IS_PED_HUMAN"' "the wrapper pushes the number and kinds of arguments its row lists"
refuses "a wrapper naming a function without a row" "$cases/wrapper_names_no_row.cpp" "$work" \
  '"GET_GAME_TIMR"' 'noRowHasThisName'
refuses "a stand-in handler for a function without a row" "$cases/handler_names_no_row.cpp" "$work" \
  '"IS_PED_HUMANE"' 'noRowHasThisName'

# The first line of FILE matching PATTERN, and the name it quotes first.
first_line() { grep -m1 -E "$2" "$1"; }
quoted_name() { sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"$1"; }

# The table with its first row written twice, the second time under another name.
row=$(first_line "$source_dir/host/game_functions.h" '^[[:space:]]*\{0x[0-9A-Fa-f]{16}, "')
name=$(quoted_name "$row")
mkdir -p "$work/twice/host"
awk -v row="$row" -v name="$name" '{ print } $0 == row { sub("\"" name "\"", "\"" name "_AGAIN\""); print }' \
  "$source_dir/host/game_functions.h" >"$work/twice/host/game_functions.h"
echo '#include "host/natives.h"' >"$work/twice/uses_the_table.cpp"
refuses "a second row with the hash of $name" "$work/twice/uses_the_table.cpp" "$work/twice" \
  "\"${name}_AGAIN\"" 'its name and its hash are in no other row'

# The stand-in's handlers without the first one.
handler=$(first_line "$source_dir/emulator/natives.cpp" '^[[:space:]]*\{"[A-Z_0-9]+", ')
grep -vxF -- "$handler" "$source_dir/emulator/natives.cpp" >"$work/natives.cpp"
refuses "the stand-in without a handler for $(quoted_name "$handler")" "$work/natives.cpp" "$work" \
  "\"$(quoted_name "$handler")\"" 'the stand-in has one handler for it'

exit $failed
