#!/usr/bin/env bash
# The changelog's top entry is the version being built, and the entries run newest first.
#   check-changelog.sh CHANGELOG.md VERSION
set -uo pipefail

changelog=$1 version=$2
headings=$(grep '^## ' "$changelog") || { echo "[MISSED] $changelog has no entry (## VERSION (DATE))"; exit 1; }

failed=0
top=$(head -n 1 <<<"$headings")
if [[ $top =~ ^##\ ([0-9]+\.[0-9]+\.[0-9]+)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ && ${BASH_REMATCH[1]} == "$version" ]]; then
  echo "[met]    the top entry is $version: $top"
else
  echo "[MISSED] the top entry is $version, as \"## $version (YYYY-MM-DD)\"; found: $top"
  failed=1
fi

versions=$(sed -n 's/^## \([0-9.]*\) .*/\1/p' <<<"$headings")
if [[ $versions == "$(sort -V -r -u <<<"$versions")" ]]; then
  echo "[met]    entries newest first: $(tr '\n' ' ' <<<"$versions")"
else
  echo "[MISSED] entries newest first, each version once: $(tr '\n' ' ' <<<"$versions")"
  failed=1
fi
exit $failed
