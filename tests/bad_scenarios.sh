#!/usr/bin/env bash
# Every malformed scenario in DIR must be refused with exit status 2 and a one-line message
# naming the file and the field (the text in its .expect file); every scenario that means
# something other than it seems runs, with a one-line warning (the text in its .warning
# file). No message passes a control character or a mark that reorders a line as it is.
set -u
sim=$1
dir=$2
failures=0
count=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# C0 controls but the newline, DEL, C1 controls, the marks that reorder a line, the line and
# paragraph separators, as UTF-8 bytes.
hidden='[\x00-\x09\x0B-\x1F\x7F]|\xC2[\x80-\x9F]|\xD8\x9C|\xE2\x80[\x8E\x8F\xA8-\xAE]|\xE2\x81[\xA6-\xA9]'
# one_message FILE STDERR EXPECTED: one line naming the file (as printed), then EXPECTED, all printable.
one_message() {
  local file=$1 stderr=$2 expected=$3
  if [[ $(printf '%s\n' "$stderr" | wc -l) -ne 1 ]]; then
    echo "FAIL $file: expected a one-line message, got: $stderr"; return 1
  fi
  if LC_ALL=C grep -qP "$hidden" <<<"$stderr"; then
    echo "FAIL $file: the message passes a control character or a reordering mark as it is: $stderr"; return 1
  fi
  if [[ $stderr != *"$file"*"$expected"* ]]; then
    echo "FAIL $file: message '$stderr' does not name the file and '$expected'"; return 1
  fi
}
# checked FILE EXPECTED STATUS...: exit status one of STATUS and one message.
checked() {
  local file=$1 expected=$2 stderr status
  shift 2
  count=$((count + 1))
  stderr=$("$sim" run "$file" 2>&1 >/dev/null)
  status=$?
  if [[ " $* " != *" $status "* ]]; then
    echo "FAIL $file: exit status $status, expected $*"; failures=$((failures + 1)); return
  fi
  one_message "$file" "$stderr" "$expected" || { failures=$((failures + 1)); return; }
  echo "ok   $file: $(head -c 300 <<<"$stderr")"
}
refused_file() { checked "$1" "$2" 2; }  # refused_file FILE EXPECTED
warned_file() { checked "$1" "warning: ${2#*: warning: }" 0 1; }  # warned_file FILE EXPECTED
for file in "$dir"/*.json; do
  if [[ -e ${file%.json}.warning ]]; then
    warning=$(cat "${file%.json}.warning")
    warned_file "$file" "$warning"
    # The warning names the field first.
    [[ $("$sim" run "$file" 2>&1 >/dev/null) == *": ${warning%%: warning: *}: warning: "* ]] ||
      { echo "FAIL $file: the warning does not name ${warning%%: warning: *}"; failures=$((failures + 1)); }
  else
    refused_file "$file" "$(cat "${file%.json}.expect")"
  fi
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
# Too odd to keep in the folder. A NUL byte, behind which the parser would stop reading.
printf '{"name": "cut", "duration_ms": 1000}\n\0{"duration_ms": 0}' >"$work/nul_byte.json"
refused_file "$work/nul_byte.json" ': invalid JSON: a NUL byte at line 2, column 1 (a scenario is text, which holds none)'
# A megabyte of unknown line name: refused as fast as a short one, and echoed cut short.
{
  printf '{"name": "long", "duration_ms": 1000, "expect": [{"line": "'
  head -c 1000000 /dev/zero | tr '\0' A
  printf '"}]}'
} >"$work/long_line_name.json"
refused_file "$work/long_line_name.json" '$.expect[0].line: the plug-in has no line "AAAAAAAAAA'
count=$((count + 1))
length=$("$sim" run "$work/long_line_name.json" 2>&1 >/dev/null | wc -c)
[[ $length -lt 400 ]] || { echo "FAIL the megabyte line name is echoed in $length bytes"; failures=$((failures + 1)); }
# A file named with an escape sequence, a right-to-left override and a byte that is not
# UTF-8: named escaped, like its contents.
odd_name=$work/$'q\e[2J\xe2\x80\xae\xff'.json
printf '{"name": "odd", "duration_ms": 0}' >"$odd_name"
count=$((count + 1))
stderr=$("$sim" run "$odd_name" 2>&1 >/dev/null)
status=$?
if [[ $status -ne 2 ]] || ! one_message "$work/q\x1B[2J\u202E\xFF.json" "$stderr" '$.duration_ms: expected an integer from 1'; then
  echo "FAIL an oddly named file: status $status, message $stderr"; failures=$((failures + 1))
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
