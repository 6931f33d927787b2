#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# As root it uses apt-get; otherwise it names what is missing and fails.
set -euo pipefail

packages=(
  cmake make g++ libgtest-dev nlohmann-json3-dev valgrind
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine64
  libbenchmark-dev clang libclang-rt-14-dev libxml2-utils unzip
  zip  # the release zip: CMake's own writes each file's access and change times into it
  jq   # the wrap table makes its clock variants of the bundled scenarios with it
  llvm # llvm-symbolizer, so sanitizer and fuzzer reports name files and lines
  zlib1g-dev libz-mingw-w64-dev  # the recordings' chunks are deflated, on Linux and in the Windows build
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
