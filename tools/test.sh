#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build with
# warnings as errors and the browser build, then the whole suite, the page in Chromium too;
# then the .deb made from the release build and checked; then the suite again under
# AddressSanitizer and UBSan, and the tests that start threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
# The three builds take about 2 GB; say so before a full disk fails a compile halfway.
free_mb=$(df -Pm . | awk 'NR == 2 { print $4 }')
if [ "${free_mb:-0}" -lt 2500 ]; then
  echo "tools/test.sh: only ${free_mb} MB free here; the builds need about 2 GB" >&2
fi
cmake --preset release -DAMBREL_WERROR=ON
cmake --build --preset release -j"$jobs"
bash tools/web.sh
AMBREL_WEB_REQUIRED=1 ctest --preset release -j"$jobs"
# The package of that same build: validators, lintian, the game run from it unpacked.
bash tools/package.sh --no-build
# The same suite under AddressSanitizer and UBSan (no benchmarks, no browser page).
cmake --preset asan -DAMBREL_WERROR=ON
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
# The tests whose binaries start threads (ctest label "threads") under ThreadSanitizer: the
# tsan build preset makes those binaries and the game the kill tests run, nothing else.
cmake --preset tsan -DAMBREL_WERROR=ON
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"
bash tools/fuzz.sh
