#!/usr/bin/env bash
# The analytics file from the outside: a bot game in a fresh data folder, a second run, a
# killed run and a folder where the file cannot be written.
set -u
BIN=$1
CHECK=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
names() { sed -e 's/.*"name":"\([^"]*\)".*/\1/' "$1"; }

"$BIN" --headless --autoplay 300 --seed 3 --data-dir "$T/d" >/dev/null; rc=$?
check "a bot game ends well" '[ $rc -eq 0 ]'
lines=$("$CHECK" "$T/d/analytics.jsonl"); rc=$?
check "every line of analytics.jsonl is valid JSON" '[ $rc -eq 0 ] && [ "$lines" -gt 2 ]'
check "it starts with gameStarted and clientDevice" '[ "$(names "$T/d/analytics.jsonl" | head -2 | tr "\n" " ")" = "gameStarted clientDevice " ]'
check "gameStarted carries no parameters" '! head -1 "$T/d/analytics.jsonl" | grep -q params'
check "the game's own events follow" 'names "$T/d/analytics.jsonl" | grep -qx missionStarted'

"$BIN" --headless --autoplay 5 --seed 4 --data-dir "$T/d" >/dev/null
check "a second run appends, with its own start-up pair" '[ "$(names "$T/d/analytics.jsonl" | grep -cx gameStarted)" -eq 2 ] && "$CHECK" "$T/d/analytics.jsonl" >/dev/null'

# A killed game keeps every line it wrote whole.
"$BIN" --headless --autoplay 100000 --seed 5 --data-dir "$T/k" >/dev/null 2>&1 &
pid=$!
sleep 0.7
kill -9 $pid 2>/dev/null
wait $pid 2>/dev/null
check "a killed game leaves only whole lines" '[ -s "$T/k/analytics.jsonl" ] && "$CHECK" "$T/k/analytics.jsonl" >/dev/null'

# The file cannot be made (a folder stands in its way): one line on stderr, the game plays on.
mkdir -p "$T/u/analytics.jsonl"
out=$("$BIN" --headless --autoplay 10 --seed 1 --data-dir "$T/u" 2>"$T/e"); rc=$?
check "an unwritable analytics file does not stop the game" '[ $rc -eq 0 ] && [[ "$out" == *"\"moves\":"* ]]'
check "...and says so in one line" '[ "$(wc -l <"$T/e")" -eq 1 ] && grep -q "analytics" "$T/e"'

# With adverts shown, the bot sits each one out and closes it with Back, as a player would.
out=$(timeout 120 "$BIN" --headless --ads simulated --autoplay 60 --seed 3 --data-dir "$T/s"); rc=$?
check "the bot plays through shown adverts" '[ $rc -eq 0 ] && [[ "$out" == *"\"moves\":60,"* || "$out" == *"\"gameOver\":true"* ]]'

"$BIN" --headless --ads sometimes >/dev/null 2>"$T/e"; rc=$?
check "a bad --ads is refused" '[ $rc -eq 2 ] && grep -q -- "--ads" "$T/e"'
"$BIN" --headless --store maybe >/dev/null 2>"$T/e"; rc=$?
check "a bad --store is refused" '[ $rc -eq 2 ] && grep -q -- "--store" "$T/e"'
exit $fail
