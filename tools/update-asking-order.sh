#!/usr/bin/env bash
# Pins afresh what the plug-in asks of the game in every bundled scenario, call by call
# (tests/asking_order, which the test sim.asking_order holds every run to). Run from anywhere
# after a change that is meant to change what the game is asked, or in which order.
#   tools/update-asking-order.sh [DRAWL_SIM]     (build/linux/drawl-sim, built first, by default)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -eq 0 ]]; then
  cmake --build --preset linux --target drawl-sim >/dev/null
fi
"${1:-build/linux/drawl-sim}" asking-order --write tests/asking_order
