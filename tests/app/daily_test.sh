#!/usr/bin/env bash
# The daily challenge from the outside: the same day gives the same groups on any data
# folder and any seed, its record replays identically, a kill during it resumes it, and a
# day that is not one is refused.
set -u
BIN=$1
. "$(dirname "$0")/check.sh"
groups() { grep '"kind":"move"' "$1" | grep -o '"shape":"[a-z]*","numbers":\[[0-9,]*\]' | head -"$2"; }

"$BIN" --headless --daily 2027-01-02 --autoplay 25 --seed 7 --data-dir "$T/a" --record "$T/a.jsonl" >/dev/null
"$BIN" --headless --daily 2027-01-02 --autoplay 25 --seed 7 --data-dir "$T/b" --record "$T/b.jsonl" >/dev/null
check "two data folders, one day: the same game" 'cmp -s "$T/a.jsonl" "$T/b.jsonl" && [ "$(grep -c "\"kind\":\"move\"" "$T/a.jsonl")" -ge 20 ]'
check "...its header names the day" '[[ "$(head -1 "$T/a.jsonl")" == *"\"daily\":\"2027-01-02\"}" ]]'
"$BIN" --headless --daily 2027-01-02 --autoplay 3 --seed 12345 --data-dir "$T/c" --record "$T/c.jsonl" >/dev/null
check "another launch seed: the same first group" '[ -n "$(groups "$T/a.jsonl" 1)" ] && [ "$(groups "$T/a.jsonl" 1)" = "$(groups "$T/c.jsonl" 1)" ]'
"$BIN" --headless --daily 2027-01-03 --autoplay 3 --seed 7 --data-dir "$T/e" --record "$T/e.jsonl" >/dev/null
check "another day: other groups" '[ "$(groups "$T/a.jsonl" 3)" != "$(groups "$T/e.jsonl" 3)" ]'
rep=$("$BIN" --headless --replay "$T/a.jsonl"); rc=$?
check "the daily's record replays identically" '[ $rc -eq 0 ] && [[ "$rep" == *"\"identical\":true"* ]]'
check "...and the daily was played with its events" 'grep -q "\"dailyStarted\"" "$T/a/analytics.jsonl"'

# Killed mid-game: the next launch, with no switch, resumes the daily's board.
"$BIN" --headless --daily 2027-01-02 --autoplay 100000 --seed 3 --data-dir "$T/k" --record "$T/k0.jsonl" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
  [ "$(grep -c '"kind":"move"' "$T/k0.jsonl" 2>/dev/null)" -ge 5 ] 2>/dev/null && break
  sleep 0.05
done
kill -KILL $pid 2>/dev/null
wait $pid 2>/dev/null
out=$("$BIN" --headless --autoplay 1 --seed 4 --data-dir "$T/k" --record "$T/k.jsonl")
empty='0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0;0,0,0,0,0,0,0'
check "a kill during the daily resumes it at the next launch" 'grep -q "\"kind\":\"move\"" "$T/k.jsonl" && ! grep -q "\"move\":1,\"before\":\"$empty\"" "$T/k.jsonl"'

for bad in 2027-02-30 2027-1-2 tomorrow ""; do
  "$BIN" --headless --daily "$bad" >"$T/out" 2>"$T/err"; rc=$?
  check "--daily '$bad' is refused with exit 2" '[ $rc -eq 2 ] && grep -q "^ambrel: --daily needs a day like 2027-01-02" "$T/err" && [ ! -s "$T/out" ]'
done
exit $fail
