#!/usr/bin/env bash
# Writes docs/triggers.md afresh: what each trigger needs, made by `drawl-sim triggers` from
# the trigger registry and the tests the triggers name, as every bundled scenario makes them
# (the test docs.triggers_current fails while the committed copy is stale). Run from anywhere.
#   tools/update-triggers-doc.sh [DRAWL_SIM]     (build/linux/drawl-sim, built first, by default)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -eq 0 ]]; then
  cmake --build --preset linux --target drawl-sim >/dev/null
fi
"${1:-build/linux/drawl-sim}" triggers >docs/triggers.md.new
mv docs/triggers.md.new docs/triggers.md
