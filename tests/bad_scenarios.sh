#!/usr/bin/env bash
# Every malformed scenario in DIR must be refused with exit status 2 and a one-line message
# naming the file and the field (the text in its .expect file).
set -u
sim=$1
dir=$2
failures=0
count=0
for file in "$dir"/*.json; do
  count=$((count + 1))
  expected=$(cat "${file%.json}.expect")
  stderr=$("$sim" run "$file" 2>&1 >/dev/null)
  status=$?
  if [[ $status -ne 2 ]]; then
    echo "FAIL $file: exit status $status, expected 2"; failures=$((failures + 1)); continue
  fi
  if [[ $(printf '%s\n' "$stderr" | wc -l) -ne 1 ]]; then
    echo "FAIL $file: expected a one-line message, got: $stderr"; failures=$((failures + 1)); continue
  fi
  if [[ $stderr != *"$file"*"$expected"* ]]; then
    echo "FAIL $file: message '$stderr' does not name the file and '$expected'"; failures=$((failures + 1)); continue
  fi
  echo "ok   $file: $stderr"
done
# Bad arguments are refused the same way.
for args in "" "frobnicate" "run" "run --bogus $dir/none.json" "run $dir/does_not_exist.json"; do
  count=$((count + 1))
  # shellcheck disable=SC2086
  "$sim" $args >/dev/null 2>&1
  status=$?
  if [[ $status -ne 2 ]]; then echo "FAIL drawl-sim $args: exit status $status, expected 2"; failures=$((failures + 1)); fi
done
# A file that cannot be read says why, and "-" reads standard input.
refused() {  # refused EXPECTED-MESSAGE STDIN ARG...
  local expected=$1 input=$2
  shift 2
  count=$((count + 1))
  local stderr status
  stderr=$(printf '%s' "$input" | "$sim" "$@" 2>&1 >/dev/null)
  status=$?
  if [[ $status -ne 2 || $stderr != *"$expected"* ]]; then
    echo "FAIL drawl-sim $*: status $status, message '$stderr', expected 2 and '$expected'"; failures=$((failures + 1))
  else
    echo "ok   drawl-sim $*: $stderr"
  fi
}
refused "drawl-sim: $dir/does_not_exist.json: cannot open the file: No such file or directory" "" run "$dir/does_not_exist.json"
refused 'drawl-sim: -: $.duration_ms: key given twice in one object' '{"name": "s", "duration_ms": 1, "duration_ms": 2}' run -
count=$((count + 1))
if ! printf '%s' '{"name": "from standard input", "duration_ms": 100}' | "$sim" run - | grep -q "^== -: from standard input$"; then
  echo "FAIL drawl-sim run - does not run a scenario from standard input"; failures=$((failures + 1))
fi
"$sim" --help | grep -q "usage: drawl-sim run" || { echo "FAIL --help does not describe run"; failures=$((failures + 1)); }
echo "$((count - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
