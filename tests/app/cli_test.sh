#!/usr/bin/env bash
# The binary from the outside: version, help, bad switches, a headless game, a screenshot.
set -u
BIN=$1
. "$(dirname "$0")/check.sh"

out=$("$BIN" --version); check "--version prints the version" '[[ "$out" =~ ^ambrel\ [0-9]+\.[0-9]+\.[0-9]+$ ]]'
out=$("$BIN" --help); check "--help prints the usage" '[[ "$out" == usage:* ]]'
"$BIN" --nonsense >"$T/o" 2>"$T/e"; rc=$?
check "an unknown switch exits 2" '[ $rc -eq 2 ]'
check "...with a one-line error and the usage" '[ "$(head -1 "$T/e")" = "ambrel: unknown option '"'"'--nonsense'"'"'" ] && grep -q "^usage:" "$T/e"'
check "...and writes nothing to stdout" '[ ! -s "$T/o" ]'

day=$(date -u +%F)
out=$("$BIN" --headless --autoplay 20 --seed 1 --data-dir "$T/d" --record "$T/m.jsonl")
check "autoplay prints one JSON line" '[ $(echo "$out" | wc -l) -eq 1 ]'
for k in moves frames seconds gameOver board score coins merges bombs frameMsP50 frameMsP99 frameMsMax peakRssMb worstFrames; do
  check "summary has \"$k\"" '[[ "$out" == *"\"$k\":"* ]]'
done
check "twenty moves or game over" '[[ "$out" == *"\"moves\":20,"* || "$out" == *"\"gameOver\":true"* ]]'
check "one record line per move" '[ "$(grep -c "\"kind\":\"move\"" "$T/m.jsonl")" -eq "$(echo "$out" | sed "s/.*\"moves\":\([0-9]*\).*/\1/")" ]'
check "...after a header line" '[[ "$(head -1 "$T/m.jsonl")" == "{\"kind\":\"header\",\"version\":2,\"seed\":1,"* ]]'
for k in hammers replaces undos surpriseBoxes; do
  check "summary has \"$k\"" '[[ "$out" == *"\"$k\":"* ]]'
done
rep=$("$BIN" --headless --replay "$T/m.jsonl"); rc=$?
check "the record replays identically, with the seed of its header" '[ $rc -eq 0 ] && [[ "$rep" == *"\"identical\":true"* ]]'
sed '5s/"scoreAfter":/"scoreAfter":9/' "$T/m.jsonl" >"$T/bad.jsonl"
"$BIN" --headless --replay "$T/bad.jsonl" --data-dir "$T/r2" >"$T/o" 2>"$T/e"; rc=$?
check "a changed line stops the replay there, exit 1" '[ $rc -eq 1 ] && grep -q "^ambrel: replay: .* differs" "$T/e"'
check "a fresh folder's first game teaches both tips" 'grep -q "\"step\":\"02completed\",\"tutorialStepiD\":2" "$T/d/analytics.jsonl"'
bonus() { grep -c '"rvType":"[0-9A-Za-z]*DailyBonus"' "$T/d/analytics.jsonl"; }
check "...and the first launch offers the daily bonus" '[ "$(bonus)" -eq 1 ]'
"$BIN" --headless --frames 30 --data-dir "$T/d"
# (A run across midnight UTC would rightly be offered the next day's bonus.)
[ "$day" = "$(date -u +%F)" ] && check "a second launch the same UTC day does not" '[ "$(bonus)" -eq 1 ]'
again=$("$BIN" --headless --autoplay 20 --seed 1 --data-dir "$T/d2")
# Wall-clock figures differ from run to run; everything else must match.
strip() { echo "$1" | sed -e 's/"wallSeconds":[0-9.]*,//' -e 's/,"\(frameMsP50\|frameMsP99\|frameMsMax\|peakRssMb\)":[0-9.]*//g' -e 's/,"worstFrames":\[[^]]*\]//'; }
check "a seed replays the game" '[ "$(strip "$out")" = "$(strip "$again")" ]'

"$BIN" --headless --window 720x1280 --frames 30 --screenshot "$T/s.png" --data-dir "$T/d"; rc=$?
check "headless screenshot succeeds" '[ $rc -eq 0 ] && [ -s "$T/s.png" ]'
dims=$(od -An -tu1 -j16 -N8 "$T/s.png" | tr -s ' ')
check "...and is 720x1280" '[ "$dims" = " 0 0 2 208 0 0 5 0" ]'

"$BIN" --headless --data-dir /proc/forbidden >"$T/o" 2>"$T/e"; rc=$?
check "an unusable data folder is a clear error" '[ $rc -eq 1 ] && [ $(wc -l <"$T/e") -eq 1 ]'
(unset DISPLAY WAYLAND_DISPLAY; "$BIN" --data-dir "$T/d" >"$T/o" 2>"$T/e"); rc=$?
check "no display: exit 1 with a hint" '[ $rc -eq 1 ] && grep -q -- "--headless" "$T/e"'
# Moved out of the build with its module, the game looks for the icons where an install
# puts them, not in this checkout.
mkdir -p "$T/prefix/games" && cp "$BIN" "$(dirname "$BIN")/libambrel_sdl.so" "$T/prefix/games/"
"$T/prefix/games/ambrel" --headless --frames 2 --data-dir "$T/moved" --screenshot "$T/moved.png" >"$T/o" 2>"$T/e"; rc=$?
check "a moved game without its icons: exit 1, one line naming the folder" \
  '[ $rc -eq 1 ] && [ $(wc -l <"$T/e") -eq 1 ] && grep -q "$T/prefix/games/../share/ambrel/icons" "$T/e"'
mkdir -p "$T/prefix/share/ambrel" && cp -r "$(dirname "$0")/../../assets/icons" "$T/prefix/share/ambrel/"
mv "$T/prefix/games/libambrel_sdl.so" "$T/prefix/"
"$T/prefix/games/ambrel" --headless --frames 2 --data-dir "$T/moved" --screenshot "$T/moved.png" >"$T/o" 2>"$T/e"; rc=$?
check "...without its module, nor one where an install puts it: exit 1, not the build's" \
  '[ $rc -eq 1 ] && grep -q "cannot load the SDL backend" "$T/e"'
mv "$T/prefix/libambrel_sdl.so" "$T/prefix/games/"
"$T/prefix/games/ambrel" --headless --frames 2 --data-dir "$T/moved" --screenshot "$T/moved.png" 2>"$T/e"; rc=$?
check "...and with them under its prefix it draws" '[ $rc -eq 0 ] && [ -s "$T/moved.png" ]'
exit $fail
