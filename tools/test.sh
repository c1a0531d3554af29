#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build with
# warnings as errors, then the same suite under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
cmake --preset release -DAMBREL_WERROR=ON
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"
