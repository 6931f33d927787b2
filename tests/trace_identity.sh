#!/usr/bin/env bash
# Two runs of the same scenarios, each in a process of its own (so every address differs),
# write byte-identical traces, and a window keeps only its records.
#   trace_identity.sh DRAWL_SIM SCENARIO...
set -u
sim=$1
shift
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"

"$sim" run --trace "$work/first.jsonl" "$@" >/dev/null || fail "the first run failed"
"$sim" run --trace "$work/second.jsonl" "$@" >/dev/null || fail "the second run failed"
if ! cmp -s "$work/first.jsonl" "$work/second.jsonl"; then
  fail "two runs' traces differ:"
  diff "$work/first.jsonl" "$work/second.jsonl" | head -n 6
fi
records=$(wc -l <"$work/first.jsonl")
[[ $records -gt 1000 ]] || fail "only $records records"
calls=$(grep -c '^{"kind":"call"' "$work/first.jsonl")
counted=$(grep -o '"calls":[0-9]*' "$work/first.jsonl" | awk -F: '{n += $2} END {print n}')
[[ $calls -eq $counted ]] || fail "$calls call records, the stand-in counted $counted calls"

# To standard output, the trace alone; the report goes to standard error.
"$sim" run --trace - "$@" >"$work/stdout.jsonl" 2>"$work/stderr.txt"
cmp -s "$work/first.jsonl" "$work/stdout.jsonl" || fail "the trace on standard output differs from the file's"
grep -q "PASS" "$work/stderr.txt" || fail "the report did not go to standard error"

"$sim" run --trace "$work/window.jsonl" --trace-from 2000 --trace-to 2100 "$@" >/dev/null
outside=$(grep '"at_ms"' "$work/window.jsonl" | grep -vc '"at_ms":20[0-9][0-9],\|"at_ms":2100,')
[[ $outside -eq 0 ]] || fail "$outside records outside the window 2000..2100 ms"
grep -q '"at_ms":2000,\|"at_ms":2001,' "$work/window.jsonl" || fail "no record at the window's start"

echo "$records records, $calls calls, $failures failures"
[[ $failures -eq 0 ]]
