#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan: the fuzz preset) and
# runs each one for a bounded time, side by side, starting from its seed corpus in
# fuzz/corpus/<target>. Fails on any finding; prints runs and coverage per target.
#   FUZZ_SECONDS   seconds per target (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
runs=build/fuzz/runs
rm -rf "$runs"
mkdir -p "$runs"
names=()
for bin in build/fuzz/fuzz/ambrel_fuzz_*; do
  [ -x "$bin" ] || continue
  name=${bin##*/ambrel_fuzz_}
  names+=("$name")
  mkdir -p "$runs/$name/corpus"
  # The seeds stay as they are in the repository; what the run finds goes to build/.
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$runs/$name/corpus/"
  (
    # set -e would leave the subshell at a finding, before its status is written.
    status=0
    "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$runs/$name/" "$runs/$name/corpus" >"$runs/$name/log" 2>&1 || status=$?
    echo "$status" >"$runs/$name/status"
  ) &
done
wait
fail=0
for name in "${names[@]}"; do
  log=$runs/$name/log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  if [ "$(cat "$runs/$name/status")" = 0 ]; then
    echo "fuzz $name: ${execs:-0} runs, ${cov:-0} edges covered, no finding"
  else
    fail=1
    echo "FAIL: fuzz $name found a fault (input kept in $runs/$name/):"
    grep -m1 -A25 -E 'ERROR: |runtime error|deadly signal' "$log" || tail -30 "$log"
  fi
done
exit $fail
