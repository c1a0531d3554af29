#!/usr/bin/env bash
# Replays from the outside: the kept records replay identically, a record changed by hand
# is caught at the changed move, and a file that is no record is refused.
set -u
BIN=$1
RECORDS=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }

for f in "$RECORDS"/seed*.jsonl; do
  name=$(basename "$f")
  moves=$(grep -c '"kind":"move"' "$f")
  out=$("$BIN" --headless --replay "$f" 2>"$T/e"); rc=$?
  check "$name replays identically" '[ $rc -eq 0 ] && [ "$out" = "$(echo "$out" | grep "\"identical\":true")" ]'
  check "...all its $moves moves" '[[ "$out" == *"\"replayed\":$moves,"* ]]'
done

# Bot games recorded now and replayed: a few seeds whose records hold what once failed to
# replay. seed | moves | what the record holds
live=(
  "5|70|a surprise box followed at once by an undo"
  "10|210|a surprise box followed at once by a hammer"
  "7|1000|a surprise box followed at once by an undo, a revive and the game's end"
)
for c in "${live[@]}"; do
  IFS='|' read -r seed moves what <<<"$c"
  "$BIN" --headless --autoplay "$moves" --seed "$seed" --data-dir "$T/live$seed" --record "$T/live$seed.jsonl" >/dev/null
  out=$("$BIN" --headless --replay "$T/live$seed.jsonl" 2>"$T/e"); rc=$?
  check "seed $seed ($what) replays identically" '[ $rc -eq 0 ] && [[ "$out" == *"\"identical\":true"* ]]'
  [ $rc -eq 0 ] || head -3 "$T/e"
done
# A revive has a line of its own, which the replay plays and checks.
r="$T/live7.jsonl"
check "a revive is a line of the record" '[ "$(grep -c "^{\"kind\":\"revive\"" "$r")" -eq 1 ]'
sed '/^{"kind":"revive"/s/"scoreAfter":/"scoreAfter":9/' "$r" >"$T/revive-edited.jsonl"
"$BIN" --headless --replay "$T/revive-edited.jsonl" >"$T/o" 2>"$T/e"; rc=$?
check "a revive that differs from its line stops the replay, exit 1" '[ $rc -eq 1 ] && grep -q "^ambrel: replay: revive 1 differs" "$T/e"'
# A player who did not revive: the record ends at the game-over screen, and so does the replay.
head -n "$(($(grep -n '^{"kind":"revive"' "$r" | cut -d: -f1) - 1))" "$r" >"$T/no-revive.jsonl"
out=$("$BIN" --headless --replay "$T/no-revive.jsonl" 2>"$T/e"); rc=$?
check "a record that does not revive replays without a revive" '[ $rc -eq 0 ] && [[ "$out" == *"\"revives\":0,\"identical\":true"* ]]'
sed '/^{"kind":"revive"/d' "$r" >"$T/revive-dropped.jsonl"
"$BIN" --headless --replay "$T/revive-dropped.jsonl" >"$T/o" 2>"$T/e"; rc=$?
check "...and one whose game goes on after a revive it lacks fails, exit 1" '[ $rc -eq 1 ]'

# A record cut right after a surprise box (a recording killed there) ends with that box.
box=$(grep -n '"powerup":"surpriseBox"' "$T/live5.jsonl" | head -1 | cut -d: -f1)
head -n "$box" "$T/live5.jsonl" >"$T/box-last.jsonl"
out=$("$BIN" --headless --replay "$T/box-last.jsonl" 2>"$T/e"); rc=$?
check "a record that ends with a surprise box replays identically" '[ $rc -eq 0 ] && [[ "$out" == *"\"identical\":true"* ]]'

# One number changed in the board after move 5: its last cell (column 6, top row).
f=$(ls "$RECORDS"/seed*.jsonl | head -1)
while IFS= read -r line; do
  if [[ "$line" == *'"kind":"move","move":5,'* ]]; then
    after=${line#*\"after\":\"}
    after=${after%%\"*}
    last=${after##*,}
    changed="${after%,*},$([ "$last" = 0 ] && echo 1 || echo 0)"
    line=${line/\"after\":\"$after\"/\"after\":\"$changed\"}
  fi
  printf '%s\n' "$line"
done <"$f" >"$T/edited.jsonl"
check "the edit changed one line" '[ "$(diff "$f" "$T/edited.jsonl" | grep -c "^>")" -eq 1 ]'
"$BIN" --headless --replay "$T/edited.jsonl" >"$T/o" 2>"$T/e"; rc=$?
check "an edited record fails with exit 1" '[ $rc -eq 1 ]'
check "...at the edited move" 'grep -q "^ambrel: replay: move 5 differs" "$T/e"'
check "...showing both boards" '[ "$(grep -c "^recorded: \|^replayed: " "$T/e")" -eq 2 ]'
check "...and no success line" '! grep -q identical "$T/o"'

printf 'this is not a record\n' >"$T/garbage.jsonl"
"$BIN" --headless --replay "$T/garbage.jsonl" >"$T/o" 2>"$T/e"; rc=$?
check "a file that is no record exits 2" '[ $rc -eq 2 ]'
check "...with one line" '[ "$(wc -l <"$T/e")" -eq 1 ]'
"$BIN" --headless --replay "$T/missing.jsonl" >"$T/o" 2>"$T/e"; rc=$?
check "a missing file exits 2" '[ $rc -eq 2 ] && [ "$(wc -l <"$T/e")" -eq 1 ]'
exit $fail
