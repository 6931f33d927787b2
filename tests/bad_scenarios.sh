#!/usr/bin/env bash
# Every malformed scenario in DIR must be refused with exit status 2 and a one-line message
# naming the file and the field (the text in its .expect file).
set -u
sim=$1
dir=$2
failures=0
count=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
refused_file() {  # refused_file FILE EXPECTED: status 2 and one line naming the file, then EXPECTED
  local file=$1 expected=$2 stderr status
  count=$((count + 1))
  stderr=$("$sim" run "$file" 2>&1 >/dev/null)
  status=$?
  if [[ $status -ne 2 ]]; then
    echo "FAIL $file: exit status $status, expected 2"; failures=$((failures + 1)); return
  fi
  if [[ $(printf '%s\n' "$stderr" | wc -l) -ne 1 ]]; then
    echo "FAIL $file: expected a one-line message, got: $stderr"; failures=$((failures + 1)); return
  fi
  if [[ $stderr != *"$file"*"$expected"* ]]; then
    echo "FAIL $file: message '$stderr' does not name the file and '$expected'"; failures=$((failures + 1)); return
  fi
  echo "ok   $file: $(head -c 300 <<<"$stderr")"
}
for file in "$dir"/*.json; do
  refused_file "$file" "$(cat "${file%.json}.expect")"
done
# Too big to keep in the folder: arrays and objects 300000 deep inside a timeline entry. The
# refusal names where the nesting goes too deep, and the next file of the run still runs.
deep=$work/deep_timeline_entry.json
{
  printf '{"name": "deep", "duration_ms": 100, "timeline": [{"at_ms": 0, "deep": '
  printf '%.0s[{"a":' $(seq 150000)
  printf 0
  printf '%.0s}]' $(seq 150000)
  printf '}]}'
} >"$deep"
refused_file "$deep" ': $.timeline[0].deep[0].a[0].a'
refused_file "$deep" ' deep (no field of a scenario needs more than a few levels)'
printf '{"name": "after the deep one", "duration_ms": 100}' >"$work/good.json"
count=$((count + 1))
"$sim" run "$deep" "$work/good.json" >"$work/out" 2>/dev/null
status=$?
if [[ $status -ne 2 ]] || ! grep -qx "== $work/good.json: after the deep one" "$work/out" ||
   [[ $(tail -1 "$work/out") != "== 2 files: 1 passed, 0 missed, 1 refused" ]]; then
  echo "FAIL a run of the deep file and a good one: status $status, report $(head -c 300 "$work/out")"; failures=$((failures + 1))
fi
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
