#!/usr/bin/env bash
# docs/triggers.md is what `drawl-sim triggers` makes of the sources and scenarios as they are.
#   triggers_doc.sh DRAWL_SIM SOURCE_DIR
set -uo pipefail
sim=$(realpath "$1")
cd "$2" || exit 2
made=$(mktemp)
trap 'rm -f "$made"' EXIT
"$sim" triggers >"$made" || { echo "drawl-sim triggers failed"; exit 1; }
if ! cmp -s "$made" docs/triggers.md; then
  diff -u docs/triggers.md "$made" | head -n 40
  echo "docs/triggers.md is stale: run tools/update-triggers-doc.sh"
  exit 1
fi
