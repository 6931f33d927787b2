#!/usr/bin/env bash
# The wrap table: every rest of rests.tsv, taken just before a clock crosses 2^31 or 2^32,
# must last its own length. Each row's scenario is rerun with its clock start moved so the
# crossing falls 1 ms, half way and as late as allowed (at most 10 s) after the rest is taken.
#   wrap-table.sh linux SOURCE_DIR OUT_DIR LINUX_SIM
#       every variant meets its scenario's expectations, and says the same lines at the same
#       moments (game time since the start, frame, tick) as the scenario run as written
#   wrap-table.sh wine SOURCE_DIR OUT_DIR LINUX_SIM WINE_RUN PREFIX SIM_EXE DRAWL_ASI
#       every variant, run under wine against drawl.asi, prints what the Linux run prints
set -uo pipefail

mode=$1 source_dir=$2 out_dir=$3 linux_sim=$4
shift 4
cd "$source_dir" || exit 2
command -v jq >/dev/null || { echo "wrap-table: jq is not installed (Debian package jq)" >&2; exit 2; }
rm -rf "$out_dir" && mkdir -p "$out_dir" || exit 2

# The moments after the rest is taken at which the clock crosses.
crossing_delays() {  # LENGTH_MS
  local length=$1 late=$(( $1 - 1 < 10000 ? $1 - 1 : 10000 ))
  echo 1 $(( length / 2 < 5000 ? length / 2 : 5000 )) "$late"
}

# The registry's rests and their clocks, as the runner lists them.
declare -A clock_of tabled
while read -r name _ _ _ clock_words; do
  [[ $clock_words == "game timer"* ]] && clock_of[$name]=game
  [[ $clock_words == "tick count"* ]] && clock_of[$name]=tick
done < <("$linux_sim" rests | sed '1d;$d')
(( ${#clock_of[@]} > 0 )) || { echo "wrap-table: $linux_sim rests listed no rest" >&2; exit 2; }

variants=()
table_errors=0
while IFS=$'\t' read -r row rest scenario taken length; do
  [[ -z $row || $row == \#* ]] && continue
  if [[ -z ${clock_of[$rest]:-} ]]; then
    echo "FAIL rests.tsv row $row: \"$rest\" is no rest of core/trigger_registry.h (drawl-sim rests lists them)"
    table_errors=$((table_errors + 1))
    continue
  fi
  tabled[$rest]=1
  clock=${clock_of[$rest]}
  for crossing in tick:2147483648:"2^31" tick:4294967296:"2^32" game:2147483648:"2^31" game:4294967296:"2^32"; do
    IFS=: read -r which at label <<<"$crossing"
    field=$([[ $which == tick ]] && echo tick_count_start || echo game_timer_start)
    what=$([[ $which == tick ]] && echo "tick count" || echo "game timer")
    for delay in $(crossing_delays "$length"); do
      start=$(( (at - taken - delay) % 4294967296 ))
      (( start < 0 )) && start=$(( start + 4294967296 ))
      variant=$out_dir/$row.$which-$label.$delay.json
      variant=${variant//^/}
      jq --arg field "$field" --argjson start "$start" \
         --arg note " [$row, $rest on the $clock clock: the $what crosses $label $delay ms after it is taken]" \
         '.clock = ((.clock // {}) + {($field): $start}) | .name += $note' "$scenario" >"$variant" || exit 2
      variants+=("$variant|$scenario")
    done
  done
done <"$(dirname "$0")/rests.tsv"
for rest in "${!clock_of[@]}"; do
  [[ -n ${tabled[$rest]:-} ]] && continue
  echo "FAIL the rest $rest of core/trigger_registry.h has no row in tests/wrap/rests.tsv"
  table_errors=$((table_errors + 1))
done
(( table_errors == 0 )) || exit 1

# What a run said and when, without the clock readings that a variant moves on purpose.
# (A line of the timeline: "+", the game time since the start, game timer, tick count, ...)
timeline() {
  grep -v -E '^(== |   [0-9]+ ms of game time )' | sed -E 's/^(   \+ *[0-9]+) +[0-9]+ +[0-9]+/\1/'
}

if [[ $mode == wine ]]; then
  exec "$(dirname "$0")/../wine/compare-runs.sh" --must-pass "$source_dir" "$linux_sim" "$@" "${variants[@]%%|*}"
fi

# One variant: its verdict goes to VARIANT.verdict, empty when it held.
check_variant() {  # VARIANT SCENARIO
  local variant=$1 as_written=$out_dir/$(basename "$2" .json).as-written
  if ! "$linux_sim" run "$variant" >"$variant.out" 2>&1; then
    { echo "FAIL $variant: the run missed its expectations"; grep -E 'MISSED|FAILED' "$variant.out"; } >"$variant.verdict"
  elif ! diff "$as_written" <(timeline <"$variant.out") >"$variant.diff"; then
    { echo "FAIL $variant: not what $2 says with its own clocks:"; head -n 12 "$variant.diff"; } >"$variant.verdict"
  else
    : >"$variant.verdict"
  fi
}

for pair in "${variants[@]}"; do
  scenario=${pair##*|} as_written=$out_dir/$(basename "${pair##*|}" .json).as-written
  [[ -f $as_written ]] || "$linux_sim" run "$scenario" | timeline >"$as_written"
done
jobs_max=$(nproc 2>/dev/null || echo 4)
for pair in "${variants[@]}"; do
  check_variant "${pair%%|*}" "${pair##*|}" &
  (( $(jobs -rp | wc -l) >= jobs_max )) && wait -n
done
wait

failures=0
for pair in "${variants[@]}"; do
  verdict=${pair%%|*}.verdict
  [[ -s $verdict ]] || continue
  cat "$verdict"
  failures=$((failures + 1))
done
echo "wrap table: $(( ${#variants[@]} - failures )) of ${#variants[@]} runs held their rests across the crossing"
[[ $failures -eq 0 ]]
