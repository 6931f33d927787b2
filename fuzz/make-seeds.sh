#!/usr/bin/env bash
# Writes the host fuzzer's seeds (fuzz/corpus/host) from the runs of the scenarios listed in
# fuzz/seed_scenarios.txt. usage: fuzz/make-seeds.sh [BUILD_DIR]   (default build/linux-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/linux-asan}/fuzz/drawl-fuzz-seed
rm -rf fuzz/corpus/host
mkdir -p fuzz/corpus/host
grep -v '^#' fuzz/seed_scenarios.txt | while read -r seed; do
  scenario=${seed%@*}
  "$tool" record "$seed" "fuzz/corpus/host/$(basename "$scenario" .json)"
done
