#!/usr/bin/env bash
# The stand-in DLL carries the stand-in alone, and drawl-sim.exe the tools and the scenario
# format without a copy of the stand-in: each defines no function of the other's folders.
#   check-apart.sh NM STAND_IN_DLL DRAWL_SIM_EXE
set -uo pipefail

nm=$1 dll=$2 exe=$3

source "$(dirname "$0")/../check.sh"

# The functions a binary defines, demangled, one per line.
defined() { "$nm" --demangle --defined-only "$1" | awk '$2 ~ /^[Tt]$/ { $1 = ""; $2 = ""; print substr($0, 3) }'; }
dll_functions=$(defined "$dll") || { echo "cannot read $dll" >&2; exit 1; }
exe_functions=$(defined "$exe") || { echo "cannot read $exe" >&2; exit 1; }

# A function of each folder that every build has: the scenario reader, the report, the trace,
# the stand-in's call path and its run loop.
check "$dll defines the stand-in" "yes" \
  "$(grep -q '^sim::StandIn::nativeCall()' <<<"$dll_functions" && grep -q '^sim::runStage(' <<<"$dll_functions" && echo yes)"
check "$exe defines the tools and the scenario format" "yes" \
  "$(grep -q '^sim::parseScenario(' <<<"$exe_functions" && grep -q '^sim::printReport(' <<<"$exe_functions" && echo yes)"
check "$dll defines nothing of the scenario format or the tools" "" \
  "$(grep -E '^sim::(parseScenario|loadScenarioFile|printReport|runnerMain|JsonTrace::|WhyRecorder::|ProgressLine::)' <<<"$dll_functions" | head -n 5)"
check "$exe defines nothing of the stand-in's host or run loop" "" \
  "$(grep -E '^sim::(StandIn::|runStage\(|WindowsPlatform::|DllPluginLoader::)' <<<"$exe_functions" | head -n 5)"

exit $failed
