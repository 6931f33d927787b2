#!/usr/bin/env bash
# Runs a libFuzzer target for SECONDS from the given seed directories, as on a fresh machine:
# new inputs go to WORKDIR/corpus, emptied first, and anything it finds to WORKDIR/found-*,
# never into the committed seeds.
# usage: run-fuzzer.sh FUZZER SECONDS WORKDIR SEED_DIR... [-flag=value...]
set -euo pipefail
fuzzer=$1 seconds=$2 workdir=$3
shift 3
rm -rf "$workdir/corpus"
mkdir -p "$workdir/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$workdir/found-" "$workdir/corpus" "$@"
